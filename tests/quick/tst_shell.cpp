/*
 * Checks how the main window and the navigation singleton behave together: layout width, start-up,
 * results handed back by closed screens, messages, theme changes and clearing the stack. Each
 * window test creates its own environment and engine, loads the window and waits for a first
 * screen before it acts. It then drives the navigation and compares its depth with the item the
 * stack really shows. Those effects may arrive through the event loop, so most are polled rather
 * than read once.
 */
#include "messagequeue.h"
#include "navigation.h"
#include "startup.h"
#include "stillpicture.h"
#include "testenv.h"
#include "thememanager.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
QQuickItem *currentScreen(QQuickWindow *window)
{
    // Null until the stack exists and holds a screen, which is why the tests wait for a non-null
    // result before using it.
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}
}

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the application is configured before any engine exists.
    void initTestCase() { Startup::configureApplication(); }

    // The two widths sit on either side of the limit: 1200 itself still gives the narrow layout,
    // and the first wider pixel gives the desktop one.
    void layoutSwitchesAt1200_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::addRow("1200 is narrow") << 1200 << false;
        QTest::addRow("1201 has the sidebar") << 1201 << true;
    }

    void layoutSwitchesAt1200()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->resize(width, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(currentScreen(window));
        QQuickItem *frame = currentScreen(window);
        // The frame follows the window's size with a delay. Reading "desktop" before the width has
        // arrived could test the layout of the previous size.
        QTRY_COMPARE(frame->width(), qreal(width));
        QCOMPARE(frame->property("desktop").toBool(), desktop);
    }

    void splashIsReplacedByTheMainFrame()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        // With no startUrl given, the window begins at the splash instead of a chosen page.
        QQuickWindow *window = Startup::loadMainWindow(engine);
        QVERIFY(window);
        Startup::showMainWindow(window);
        QCOMPARE(window->size(), QSize(1600, 1000));
        QCOMPARE(window->minimumSize(), QSize(1200, 800));
        QCOMPARE(window->title(), u"Lumora游戏平台"_s);
        QTRY_VERIFY(currentScreen(window));
        QCOMPARE(currentScreen(window)->objectName(), u"splashScreen"_s);
        auto *logo = currentScreen(window)->findChild<StillPicture *>(u"splashLogo"_s);
        QVERIFY(logo);
        // Checked once, without polling: the logo must already be loaded when the splash is the
        // current screen.
        QVERIFY(logo->isReady());
        // The splash gives way by itself, and the longer limit leaves it more than the default
        // five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(window)->objectName(), u"mainPage"_s, 8000);
        // A depth of 1 shows that the main frame replaced the splash; pushed on top of it, the
        // depth would be 2.
        QCOMPARE(Navigation::instance()->depth(), 1);
        QVERIFY(!Navigation::instance()->canGoBack());
        // A back request with nothing below is ignored rather than leaving an empty window.
        Navigation::instance()->pop();
        QCOMPARE(currentScreen(window)->objectName(), u"mainPage"_s);
    }

    void messageOutlivesTheScreenThatPostedIt()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(currentScreen(window));

        // The spy has to exist before the pop, or the signal would be missed.
        QSignalSpy closed(Navigation::instance(), &Navigation::pageClosed);
        const int id = Navigation::instance()->push(u"PlaceholderPage"_s, { { u"pageTitle"_s, u"登录"_s } });
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        MessageQueue::instance()->success(u"登录成功"_s);
        Navigation::instance()->pop(true);
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
        QCOMPARE(closed.size(), 1);
        // The signal carries the id that push() returned, then the value given to pop(), so a
        // listener can tell which screen closed.
        QCOMPARE(closed.first().at(0).toInt(), id);
        QCOMPARE(closed.first().at(1).toBool(), true);
        QVERIFY(MessageQueue::instance()->isVisible());
        QCOMPARE(MessageQueue::instance()->text(), u"登录成功"_s);
    }

    void popHandsTheResultToTheAwaitingScreen()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(currentScreen(window));

        QVariant result = u"pending"_s;
        bool done = false;
        // The continuation writes to locals by reference, so the test waits for done before going
        // on.
        Navigation::instance()->pushRouteForResult(u"/login"_s).then([&](const QVariant &r) {
            result = r;
            done = true;
        });
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        QVERIFY(Navigation::instance()->canGoBack());
        Navigation::instance()->pop(true);
        QTRY_VERIFY(done);
        QCOMPARE(result.toBool(), true);

        // Closing with the back action hands back no result.
        done = false;
        // result still holds true from the first round, so the last check passes only if this
        // continuation overwrites it.
        Navigation::instance()->pushRouteForResult(u"/login"_s).then([&](const QVariant &r) {
            result = r;
            done = true;
        });
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        Navigation::instance()->pop();
        QTRY_VERIFY(done);
        QVERIFY(!result.isValid() || result.isNull());
    }

    void themeChangeKeepsTheOpenScreens()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(currentScreen(window));
        Navigation::instance()->push(u"PlaceholderPage"_s, { { u"pageTitle"_s, u"详情"_s } });
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        // Kept to compare addresses after the theme change: a screen that had been rebuilt would
        // be a different item, even at the same depth.
        QQuickItem *pushed = currentScreen(window);

        ThemeManager::instance()->setLightTheme();
        QTRY_COMPARE(window->color(), QColor(0xF8F9FC));
        QCOMPARE(Navigation::instance()->depth(), 2);
        QCOMPARE(currentScreen(window), pushed);
    }

    void clearAndOpenLeavesNothingToGoBackTo()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(currentScreen(window));
        // Pushing the same page twice gives two entries, so the depth becomes 1 + 2 = 3.
        Navigation::instance()->push(u"PlaceholderPage"_s);
        Navigation::instance()->push(u"PlaceholderPage"_s);
        QTRY_COMPARE(Navigation::instance()->depth(), 3);
        Navigation::instance()->clearAndOpenRoute(u"/home"_s);
        // All three entries are gone and one new screen stands in their place; a plain push would
        // have made the depth 4.
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
        QTRY_COMPARE(currentScreen(window)->objectName(), u"mainPage"_s);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
