#pragma once

#include "pendingreply.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <unordered_map>

class QQmlEngine;
class QJSEngine;

// The one navigation stack, as signals. Controllers and pages ask for navigation here; only
// Main.qml touches the StackView and reports back what it did.
//
// Screens are named by their QML type ("GameDetailPage"); routes "/", "/login" and "/home"
// name the splash screen, the login page and the main frame.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY depthChanged)
    // The youth mode gate stands above the running program (the day's allowance ran out).
    Q_PROPERTY(bool youthGateOpen READ youthGateOpen NOTIFY youthGateOpenChanged)

public:
    enum Transition {
        SlideFromRight,
        Fade,
        SlideUp,
    };
    Q_ENUM(Transition)

    static Navigation *instance();
    static Navigation *create(QQmlEngine *, QJSEngine *);

    // The qrc address of a screen's QML file, found by its type name; empty when no such
    // screen exists in this build.
    Q_INVOKABLE [[nodiscard]] QUrl pageUrl(const QString &name) const;
    Q_INVOKABLE [[nodiscard]] QUrl routeUrl(const QString &route) const;
    [[nodiscard]] static QVariantMap routeProperties(const QString &route);

    // Pushes a screen on top; the returned number identifies it in pageClosed().
    Q_INVOKABLE int push(const QString &name, const QVariantMap &properties = {}, Navigation::Transition transition = SlideFromRight);
    Q_INVOKABLE int pushRoute(const QString &route);
    // Replaces the top screen (nothing is left to go back to it); the number identifies the new one.
    Q_INVOKABLE int replace(const QString &name, const QVariantMap &properties = {}, Navigation::Transition transition = Fade);
    Q_INVOKABLE void replaceRoute(const QString &route, Navigation::Transition transition = Fade);
    // Closes the top screen, handing result to whoever awaits it.
    Q_INVOKABLE void pop(const QVariant &result = {});
    // Empties the stack and opens one route or screen: nothing is left to go back to.
    Q_INVOKABLE void clearAndOpenRoute(const QString &route);
    Q_INVOKABLE void clearAndOpen(const QString &name, const QVariantMap &properties = {});

    // Pushes a screen and completes with the result it closes with (null when it closes
    // without one, or is replaced or cleared away).
    QCoro::Task<QVariant> pushForResult(const QString &name, const QVariantMap &properties = {}, Transition transition = SlideFromRight);
    QCoro::Task<QVariant> pushRouteForResult(const QString &route);
    // Awaits the close of the screen opened as requestId: its result, or no value when it
    // closes without one or was never opened. Ask before returning to the event loop after
    // opening it; each screen's close is handed to one waiter.
    [[nodiscard]] PendingReply<QVariant>::Awaiter resultOf(int requestId);

    // Opens the youth mode gate above every screen and dialog of the running program. While it
    // is the top screen, nothing but the gate itself closes or replaces it (a back key, a
    // screen below that closes itself later).
    Q_INVOKABLE void openYouthGate();
    // The gate's own way out: the program below goes on.
    Q_INVOKABLE void closeYouthGate();
    [[nodiscard]] bool youthGateOpen() const { return m_youthGateOpen; }
    // Closes every popup (dialog, sheet, menu) shown in the window of this item: the gate is
    // drawn above whatever was open.
    Q_INVOKABLE static void closePopups(QObject *anyItem);

    [[nodiscard]] int depth() const { return m_depth; }
    [[nodiscard]] bool canGoBack() const { return m_depth > 1; }

    // Reported by Main.qml.
    Q_INVOKABLE void reportDepth(int depth);
    Q_INVOKABLE void reportClosed(int requestId, const QVariant &result);
    Q_INVOKABLE void reportYouthGateClosed();

Q_SIGNALS:
    void pushRequested(int requestId, const QUrl &url, const QVariantMap &properties, Navigation::Transition transition);
    void replaceRequested(int requestId, const QUrl &url, const QVariantMap &properties, Navigation::Transition transition);
    void popRequested(const QVariant &result);
    void clearAndOpenRequested(int requestId, const QUrl &url, const QVariantMap &properties);
    void pageClosed(int requestId, const QVariant &result);
    void depthChanged();
    void youthGateRequested(int requestId, const QUrl &url, const QVariantMap &properties);
    void youthGateCloseRequested();
    void youthGateOpenChanged();

private:
    explicit Navigation(QObject *parent = nullptr);
    void indexPages();

    QHash<QString, QUrl> m_pages;
    std::unordered_map<int, PendingReply<QVariant>> m_waiting;
    int m_nextId = 1;
    int m_depth = 0;
    bool m_youthGateOpen = false;
};
