#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>

// The six notification switches. They belong to the screen alone: all on whenever it opens,
// neither stored nor sent, forgotten when it closes.
class NotificationSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // {section, title, subtitle} in screen order.
    Q_PROPERTY(QVariantList switches READ switches CONSTANT)
    // {title, first, count}: the sections in order, each with the switches it holds.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // Whether each switch is on, in the same order.
    Q_PROPERTY(QList<bool> states READ states NOTIFY statesChanged)

public:
    explicit NotificationSettingsController(QObject *parent = nullptr);

    [[nodiscard]] static QVariantList switches();
    [[nodiscard]] static QVariantList sections();
    [[nodiscard]] QList<bool> states() const { return QList<bool>(m_on.begin(), m_on.end()); }
    [[nodiscard]] bool isOn(int index) const;
    // Flips one switch; the others never change with it.
    Q_INVOKABLE void setOn(int index, bool on);

    static constexpr int Count = 6;

Q_SIGNALS:
    void statesChanged();

private:
    std::array<bool, Count> m_on { true, true, true, true, true, true };
};
