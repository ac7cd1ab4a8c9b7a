#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Makes a screen reader say a text the moment it changes, wherever the focus is. QML in this Qt
// has no live regions: the item that shows the text carries it as its accessible name, and this
// sends the accessibility event that screen readers read out at once (an alert), after the name
// has changed. An empty text is not said.
class LiveRegion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit LiveRegion(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void targetChanged();
    void textChanged();

private:
    QPointer<QQuickItem> m_target;
    QString m_text;
};
