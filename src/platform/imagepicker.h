#pragma once

#include "pendingreply.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The operating system's picture chooser. On Windows it is the system's open-file dialog; on
// Linux the window shows Qt Quick's file dialog when asked (dialogRequested) and reports the
// choice back here (answer / cancel), so the caller sees one asynchronous call either way.
class ImagePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)

public:
    static ImagePicker *instance();
    static ImagePicker *create(QQmlEngine *, QJSEngine *);

    // The path of the chosen picture; none when the user chose nothing.
    QCoro::Task<std::optional<QString>> pickImage();

    [[nodiscard]] static QStringList nameFilters();

    // The window's dialog reports back.
    Q_INVOKABLE void answer(const QUrl &file);
    Q_INVOKABLE void cancel();
    [[nodiscard]] bool isWaiting() const { return m_waiting; }

    // Tests answer in place of the user; pass an empty function to restore the real chooser.
    using Picker = std::function<std::optional<QString>()>;
    static void setPickerForTesting(Picker picker);

Q_SIGNALS:
    void dialogRequested();
    void finished(const QString &path);

private:
    explicit ImagePicker(QObject *parent = nullptr);

    bool m_waiting = false;
    // The open chooser's answer; destroyed with the page, it lets the waiting step end.
    PendingReply<QString> m_reply;
};
