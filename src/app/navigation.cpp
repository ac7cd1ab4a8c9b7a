/*
 * Turns requests for screens into numbered signals and matches the reported closes with the
 * coroutines that wait for them. Page names are looked up in an index built once from the QML
 * resources, and each opening takes a fresh number from m_nextId. resultOf() files a waiting reply
 * under that number, and reportClosed() answers it. The youth gate follows its own open and close
 * signals, guarded by a flag.
 */
#include "navigation.h"

#include "diagnostics.h"
#include "parentalcontrolservice.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>

using namespace Qt::StringLiterals;

Navigation *Navigation::instance()
{
    static Navigation *s_instance = new Navigation;
    return s_instance;
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *)
{
    Navigation *nav = instance();
    QJSEngine::setObjectOwnership(nav, QJSEngine::CppOwnership);
    return nav;
}

Navigation::Navigation(QObject *parent)
    : QObject(parent)
{
    indexPages();
    connect(ParentalControlService::events(), &ParentalControlEvents::allowanceUsedUp, this, &Navigation::openYouthGate);
}

void Navigation::openYouthGate()
{
    if (m_youthGateOpen) {
        return;
    }
    const QUrl url = pageUrl(u"YouthModeVerificationPage"_s);
    if (url.isEmpty()) {
        qCWarning(lcApp) << "no youth mode gate in this build";
        return;
    }
    // Set before the signals, so another allowanceUsedUp while the gate stands is ignored. The
    // return above leaves it false, so a later event tries again.
    m_youthGateOpen = true;
    Q_EMIT youthGateOpenChanged();
    Q_EMIT youthGateRequested(m_nextId++, url, { { u"aboveRun"_s, true } });
}

void Navigation::closeYouthGate()
{
    // Only asks for the close: the flag stays set until reportYouthGateClosed() confirms it.
    if (m_youthGateOpen) {
        Q_EMIT youthGateCloseRequested();
    }
}

void Navigation::reportYouthGateClosed()
{
    if (m_youthGateOpen) {
        m_youthGateOpen = false;
        Q_EMIT youthGateOpenChanged();
    }
}

namespace
{
void closePopupsUnder(QQuickItem *item)
{
    // A popup is not an item: it belongs to the item that declares it, whose children hold it.
    for (QObject *child : item->children()) {
        // Matched by class name through the meta-object, which also catches types derived from it,
        // such as dialogs and menus.
        if (child->inherits("QQuickPopup") && child->property("visible").toBool()) {
            QMetaObject::invokeMethod(child, "close");
        }
    }
    for (QQuickItem *childItem : item->childItems()) {
        closePopupsUnder(childItem);
    }
}
}

void Navigation::closePopups(QObject *anyItem)
{
    auto *item = qobject_cast<QQuickItem *>(anyItem);
    if (!item) {
        return;
    }
    // Climbs to the topmost item first, so popups declared in other branches of the window are
    // found too.
    while (item->parentItem()) {
        item = item->parentItem();
    }
    closePopupsUnder(item);
}

void Navigation::indexPages()
{
    // Every screen is a QML file of the module; its type name is its file name.
    QDirIterator it(u":/qt/qml/Lumora"_s, { u"*.qml"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // For example ":/qt/qml/Lumora/app/Main.qml" is stored under "Main" as
        // "qrc:/qt/qml/Lumora/app/Main.qml". File names must be unique across subfolders, since a
        // later insert replaces an earlier one.
        m_pages.insert(QFileInfo(path).completeBaseName(), QUrl(u"qrc"_s + path));
    }
}

QUrl Navigation::pageUrl(const QString &name) const
{
    return m_pages.value(name);
}

QUrl Navigation::routeUrl(const QString &route) const
{
    if (route == u"/"_s) {
        return pageUrl(u"SplashScreen"_s);
    }
    if (route == u"/login"_s) {
        const QUrl login = pageUrl(u"LoginPage"_s);
        return login.isEmpty() ? pageUrl(u"PlaceholderPage"_s) : login;
    }
    if (route == u"/home"_s) {
        return pageUrl(u"MainPage"_s);
    }
    return {};
}

QVariantMap Navigation::routeProperties(const QString &route)
{
    if (route == u"/home"_s) {
        return { { u"isYouthMode"_s, false } };
    }
    // Same condition as the fallback in routeUrl(): the title is meant for the placeholder page,
    // so the two must change together.
    if (route == u"/login"_s && !instance()->m_pages.contains(u"LoginPage"_s)) {
        return { { u"pageTitle"_s, u"登录"_s } };
    }
    return {};
}

int Navigation::push(const QString &name, const QVariantMap &properties, Transition transition)
{
    const QUrl url = pageUrl(name);
    if (url.isEmpty()) {
        qCWarning(lcApp) << "no screen named" << name;
        // Numbers start at 1, so 0 marks a screen that was not opened, and resultOf() treats it
        // that way.
        return 0;
    }
    const int id = m_nextId++;
    Q_EMIT pushRequested(id, url, properties, transition);
    return id;
}

int Navigation::pushRoute(const QString &route)
{
    const int id = m_nextId++;
    Q_EMIT pushRequested(id, routeUrl(route), routeProperties(route), SlideFromRight);
    return id;
}

int Navigation::replace(const QString &name, const QVariantMap &properties, Transition transition)
{
    const QUrl url = pageUrl(name);
    if (url.isEmpty()) {
        qCWarning(lcApp) << "no screen named" << name;
        return 0;
    }
    const int id = m_nextId++;
    Q_EMIT replaceRequested(id, url, properties, transition);
    return id;
}

void Navigation::replaceRoute(const QString &route, Transition transition)
{
    Q_EMIT replaceRequested(m_nextId++, routeUrl(route), routeProperties(route), transition);
}

void Navigation::pop(const QVariant &result)
{
    Q_EMIT popRequested(result);
}

void Navigation::clearAndOpenRoute(const QString &route)
{
    Q_EMIT clearAndOpenRequested(m_nextId++, routeUrl(route), routeProperties(route));
}

void Navigation::clearAndOpen(const QString &name, const QVariantMap &properties)
{
    Q_EMIT clearAndOpenRequested(m_nextId++, pageUrl(name), properties);
}

QCoro::Task<QVariant> Navigation::pushForResult(const QString &name, const QVariantMap &properties, Transition transition)
{
    const std::optional<QVariant> result = co_await resultOf(push(name, properties, transition));
    // A missing value becomes a null QVariant, so the caller cannot tell an unknown screen from
    // one closed without a result.
    co_return result.value_or(QVariant());
}

QCoro::Task<QVariant> Navigation::pushRouteForResult(const QString &route)
{
    const std::optional<QVariant> result = co_await resultOf(pushRoute(route));
    co_return result.value_or(QVariant());
}

PendingReply<QVariant>::Awaiter Navigation::resultOf(int requestId)
{
    if (requestId <= 0) {
        PendingReply<QVariant> none;
        // A cancelled reply is already done, so the caller goes on at once with no value instead
        // of waiting for a close that will not come.
        none.cancel();
        return none.operator co_await();
    }
    // The lookup creates the entry on first use. reportClosed() keeps no result for a number
    // without an entry, so this has to run before the close is reported.
    return m_waiting[requestId].operator co_await();
}

void Navigation::reportDepth(int depth)
{
    if (depth != m_depth) {
        m_depth = depth;
        Q_EMIT depthChanged();
    }
}

void Navigation::reportClosed(int requestId, const QVariant &result)
{
    if (requestId <= 0) {
        return;
    }
    if (const auto waiting = m_waiting.find(requestId); waiting != m_waiting.end()) {
        PendingReply<QVariant> reply = std::move(waiting->second);
        // The entry leaves the map before the answer, so a number is answered once and closed
        // screens do not pile up. The waiting coroutine resumes later from the event loop, after
        // pageClosed has been emitted below.
        m_waiting.erase(waiting);
        reply.answer(result);
    }
    Q_EMIT pageClosed(requestId, result);
}
