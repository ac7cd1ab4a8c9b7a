/*
 * Drives the real main window through whole user journeys and checks, after each step, which
 * screen lies on top and how deep the navigation stack is. Each test builds a test environment,
 * loads a window on a chosen start page, then acts by clicks, sent events or direct calls on the
 * navigation singleton. Screens and data arrive asynchronously, so the steps wait with retrying
 * checks before they touch an item. The helpers look items up by object name or class name.
 * Navigation and the application object are reached through static accessors, not owned by a test,
 * whereas engine and window live for one test only.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "gameservice.h"
#include "localservice.h"
#include "navigation.h"
#include "platform.h"
#include "startup.h"
#include "testenv.h"
#include "velarinapp.h"
#include "windowcheck.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <memory>

#include <QInputMethodEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Finds the stack by object name and reads its current item through the property system. Gives
// null when there is no stack or no current item, so callers that dereference the result first
// wait for the expected depth.
QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

// Depth-first search over visual children, root included; the first match wins. Visibility in Qt
// Quick is effective, so an item under a hidden parent is not found either. Opacity and scale are
// not looked at: an item scaled to 0 still counts. A null root gives null, so the result of
// another lookup can be passed straight in.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name && root->isVisible()) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The first visible game card under root (cards are GameCard items holding a controller).
QQuickItem *findCard(QQuickItem *root)
{
    // A hidden item can have no visible descendants, so its whole branch is skipped.
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    // Only the start of the class name is compared, because the QML engine may append a generated
    // suffix to the name of a type.
    if (root->property("controller").isValid() && QByteArray(root->metaObject()->className()).startsWith("GameCard")) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findCard(child)) {
            return found;
        }
    }
    return nullptr;
}

// A negative x, as in the default, means no point was given. The click then goes to half the width
// and a third of the height: an item of 160 by 240 is hit at (80, 80). The point is in item
// coordinates and is mapped to the scene for the window.
void click(QQuickWindow *window, QQuickItem *item, QPointF at = { -1, -1 })
{
    if (at.x() < 0) {
        at = QPointF(item->width() / 2, item->height() / 3);
    }
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(at).toPoint());
}

// Runs the event loop until there are games and no load is running, up to the five-second default
// of qWaitFor. False means that it timed out, which is also the outcome for an empty catalogue.
bool catalogueLoaded()
{
    GameService *service = VelarinApp::instance()->gameService();
    return QTest::qWaitFor([service] {
        return service->gameCount() > 0 && !service->isLoading();
    });
}
}

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    // Home, a card of the newest row, its detail page sliding in, and back to home.
    void homeToDetailAndBack()
    {
        // Declared before the engine, so it is destroyed after it: the window is gone before its
        // environment is.
        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(catalogueLoaded());

        QQuickItem *row = nullptr;
        // The assignment sits inside the condition, so the lookup is repeated until the row exists
        // and is visible.
        QTRY_VERIFY((row = findItem(window->contentItem(), u"newestRow"_s)));
        // Scroll the home list until the row is in view.
        QQuickItem *list = findItem(window->contentItem(), u"homeList"_s);
        QVERIFY(list);
        // The position is taken relative to the list's content item and so does not depend on the
        // current scroll offset. Subtracting 100 leaves the row that far below the top of the
        // view: a row at 900 gives a contentY of 800.
        list->setProperty("contentY", row->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y() - 100);
        QTRY_VERIFY(row->mapToScene(QPointF(0, row->height())).y() < window->height());
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = findCard(row)));
        // Copied before the click, so the later comparison does not need the card to exist any
        // more.
        const QString name = card->property("game").value<Game>().name;
        click(window, card);
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        QTRY_COMPARE(currentScreen(window)->objectName(), u"gameDetailPage"_s);
        QCOMPARE(currentScreen(window)->property("shown").value<Game>().name, name);
        // At the top the main button is not there to be tapped.
        QQuickItem *button = findItem(currentScreen(window), u"mainActionButton"_s);
        // Both states pass: no visible button at all, or one that is present but scaled to
        // nothing, which findItem still returns.
        QVERIFY(!button || button->scale() == 0);

        Navigation::instance()->pop();
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
        QTRY_COMPARE(currentScreen(window)->objectName(), u"mainPage"_s);
    }

    // The home page's search field opens the search page; typing finds the game, and its card
    // opens the detail page.
    void searchToResultToDetail()
    {
        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(catalogueLoaded());
        // first() needs a non-empty list, which the wait above has established. The copy stays
        // valid if the service's list changes later.
        const Game wanted = VelarinApp::instance()->gameService()->games().first();

        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findItem(window->contentItem(), u"searchBarField"_s)));
        click(window, field, QPointF(field->width() / 2, field->height() / 2));
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        QTRY_COMPARE(currentScreen(window)->objectName(), u"searchPage"_s);
        QQuickItem *page = currentScreen(window);
        QVERIFY(findItem(page, u"searchHome"_s));
        // Slid in from the right.
        QTRY_COMPARE(page->x(), 0.0);

        QQuickItem *searchField = findItem(page, u"searchField"_s);
        QVERIFY(searchField);
        QTRY_VERIFY(searchField->hasActiveFocus());
        // Typed as the input method delivers text.
        QInputMethodEvent typed;
        typed.setCommitString(wanted.name);
        // The event goes directly to the field and is handled before the call returns, so it can
        // live on the stack. The commit string inserts the whole name at once, including
        // characters that have no key.
        QCoreApplication::sendEvent(searchField, &typed);
        QTRY_VERIFY(findItem(page, u"searchResults"_s));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = findItem(page, u"resultList"_s)));
        QQuickItem *card = nullptr;
        // This takes the first visible card, so the id check at the end also requires the search
        // to list the wanted game first.
        QTRY_VERIFY((card = findCard(list)));
        QTRY_COMPARE(card->property("opacity").toReal(), 1.0);
        click(window, card);
        QTRY_COMPARE(Navigation::instance()->depth(), 3);
        QTRY_COMPARE(currentScreen(window)->objectName(), u"gameDetailPage"_s);
        QCOMPARE(currentScreen(window)->property("shown").value<Game>().id, wanted.id);
    }

    // Leaving the online game page within two seconds: the timed close must not take the
    // screen below with it.
    void leavingBeforeTheTimedClose()
    {
        TestEnv env;
        // Reports every launch as successful without opening anything outside the test.
        Platform::setLauncherForTesting([](Platform::LaunchKind, const QUrl &) {
            return true;
        });
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"PlaceholderPage"_s) } });
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Game game;
        game.id = 9;
        game.name = u"跳一跳"_s;
        game.isOnlineGame = true;
        game.onlineGameUrl = u"https://play.example/jump"_s;

        // A second screen goes under the game page, so that a stray close shows up as a drop from
        // depth 2 to 1.
        Navigation::instance()->push(u"PlaceholderPage"_s);
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        Navigation::instance()->push(u"OnlineGamePage"_s, { { u"game"_s, QVariant::fromValue(game) } });
        QTRY_COMPARE(Navigation::instance()->depth(), 3);
        QTRY_VERIFY(findItem(currentScreen(window), u"openedPanel"_s));
        Navigation::instance()->pop();
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        // Created only after the pop has settled, so that pop is not counted. The wait outlasts
        // the two-second close; wait() returns false when no change of depth was signalled.
        QSignalSpy depth(Navigation::instance(), &Navigation::depthChanged);
        QVERIFY(!depth.wait(2500));
        QCOMPARE(Navigation::instance()->depth(), 2);

        // Staying on it: it closes itself once.
        Navigation::instance()->push(u"OnlineGamePage"_s, { { u"game"_s, QVariant::fromValue(game) } });
        QTRY_COMPARE(Navigation::instance()->depth(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(Navigation::instance()->depth(), 2, 4000);
        depth.clear();
        // Only a signal emitted from here on ends this wait, so a second close within half a
        // second fails the test.
        QVERIFY(!depth.wait(500));
        // The launcher is not held by the test's own objects, so it has to be cleared explicitly.
        Platform::setLauncherForTesting({});
    }

    // Started with the service down and nothing kept: the home section shows why and "重试";
    // the retry brings the games once the service is up. The service then goes away again: F5
    // keeps the games on screen and the frame says "离线".
    void failedLoadRetryAndOffline()
    {
        TestEnv env;
        // Port 0 lets the system pick a free port. Closing the probe leaves nothing listening
        // there, so requests fail until the service is started on that same port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const int port = probe.serverPort();
        probe.close();
        // Set before the window is loaded, so that the first load already goes to the closed port.
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
        LocalService::Options options;
        options.port = port;
        options.console = [](const std::string &) {};
        auto service = std::make_unique<LocalService>(options);

        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        GameService *games = VelarinApp::instance()->gameService();
        QTRY_VERIFY_WITH_TIMEOUT(!games->loadError().isEmpty() && !games->isLoading(), 15000);

        QQuickItem *view = nullptr;
        QTRY_VERIFY((view = findItem(currentScreen(window), u"loadErrorView"_s)));
        // An empty string means the item is really drawn; comparing with it, instead of testing
        // for emptiness, puts the reason into the failure message.
        QCOMPARE(WindowCheck::whyNotDrawn(window, view), QString());
        QVERIFY(WindowCheck::visibleText(view, u"加载失败"_s));
        QVERIFY(WindowCheck::visibleText(view, u"网络连接失败，请检查网络"_s));
        QQuickItem *retry = findItem(view, u"loadErrorRetry"_s);
        QVERIFY(retry);
        QCOMPARE(WindowCheck::whyNotDrawn(window, retry), QString());

        // The returned port must be the reserved one, because the API base already points to it.
        QCOMPARE(service->start(), port);
        WindowCheck::click(window, retry);
        QVERIFY(catalogueLoaded());
        QTRY_VERIFY(findItem(currentScreen(window), u"newestRow"_s));
        QVERIFY(!findItem(currentScreen(window), u"loadErrorView"_s));
        QQuickItem *badge = WindowCheck::item(window, u"offlineBadge"_s);
        // The badge has to exist while hidden, so it is looked up with WindowCheck::item; findItem
        // would give null here.
        QVERIFY(badge && !badge->isVisible());

        // Drops connections kept open for reuse before the service stops, so the reload has to
        // make a new one and meets the stopped service.
        ApiClient::instance()->network()->clearConnectionCache();
        service->stop();
        // F5 is a shortcut of the window the user works in.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(games->isOffline(), 15000);
        // The failed reload must leave the earlier games in place.
        QVERIFY(games->gameCount() > 0);
        QTRY_COMPARE(WindowCheck::whyNotDrawn(window, badge), QString());
        QVERIFY(WindowCheck::visibleText(badge, u"离线"_s));
        QVERIFY(findItem(currentScreen(window), u"newestRow"_s));

        // In the sidebar of the desktop layout and in a strip of its own above the bottom bar
        // of the narrow one: never over the cards.
        QQuickItem *pager = WindowCheck::item(window, u"sectionPager"_s);
        QVERIFY(pager);
        for (const QSize size : { QSize(1600, 1000), QSize(1200, 800) }) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
            QTRY_COMPARE(WindowCheck::whyNotDrawn(window, badge), QString());
            const QRectF badgeRect = badge->mapRectToScene(badge->boundingRect());
            // The pager's rectangle is read again on each retry, while the badge's was measured
            // once it was drawn. Rectangles that merely share an edge do not intersect, so a badge
            // directly beside or below the pager passes.
            QTRY_VERIFY2(!pager->mapRectToScene(pager->boundingRect()).intersects(badgeRect), qPrintable(u"%1x%2"_s.arg(size.width()).arg(size.height())));
        }
    }
};

// Creates the application object before the test object and runs the slots in order of
// declaration. The moc output is included below because the Q_OBJECT class is declared in a source
// file.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
