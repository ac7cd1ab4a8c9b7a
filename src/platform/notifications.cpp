#include "platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <shellapi.h>
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

using namespace Qt::StringLiterals;

namespace
{
Platform::Notifier &testNotifier()
{
    static Platform::Notifier notifier;
    return notifier;
}
}

namespace Platform
{
void setNotifierForTesting(Notifier notifier)
{
    testNotifier() = std::move(notifier);
}

bool showNotification(const QString &title, const QString &text)
{
    if (testNotifier()) {
        return testNotifier()(title, text);
    }
#ifdef Q_OS_WIN
    // A balloon needs an icon in the notification area: one is added for the message and
    // taken away again once it has been read.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    if (windows.isEmpty()) {
        return false;
    }
    NOTIFYICONDATAW data {};
    data.cbSize = sizeof(data);
    data.hWnd = reinterpret_cast<HWND>(windows.constFirst()->winId());
    data.uID = 0x4C55;
    data.uFlags = NIF_ICON | NIF_INFO | NIF_TIP;
    data.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!data.hIcon) {
        data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    }
    data.dwInfoFlags = NIIF_INFO;
    title.left(63).toWCharArray(data.szInfoTitle);
    text.left(255).toWCharArray(data.szInfo);
    QCoreApplication::applicationName().left(127).toWCharArray(data.szTip);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
        return false;
    }
    QTimer::singleShot(10000, [data]() mutable {
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    });
    return true;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"Notify"_s);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default). Sent without waiting: a slow notification daemon must not hold up
    // the window.
    message << QCoreApplication::applicationName() << 0U << QString() << title << text << QStringList() << QVariantMap() << -1;
    return bus.send(message);
#endif
}
}
