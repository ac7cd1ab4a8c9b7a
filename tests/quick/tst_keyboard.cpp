#include "apppalette.h"
#include "authservice.h"
#include "downloadlists.h"
#include "downloadservice.h"
#include "gameservice.h"
#include "localservice.h"
#include "navigation.h"
#include "startup.h"
#include "testenv.h"
#include "velarinapp.h"
#include "windowcheck.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtMath>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace WindowCheck;

namespace
{
QQuickWindow *openWindow(QQmlApplicationEngine &engine, const QUrl &start)
{
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, start } });
    if (window) {
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window)) {
            return nullptr;
        }
    }
    return window;
}

void type(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClick(window, c.toLatin1());
    }
}

QQuickItem *focused(QQuickWindow *window)
{
    return window->activeFocusItem();
}

QString focusedName(QQuickWindow *window)
{
    return focused(window) ? focused(window)->objectName() : QString();
}

bool isGameCard(const QQuickItem *item)
{
    return item && QByteArray(item->metaObject()->className()).startsWith("GameCard");
}

bool stackSettled(QQuickWindow *window)
{
    QQuickItem *stack = item(window, u"navigationStack"_s);
    return stack && !stack->property("busy").toBool();
}

// Presses key until the focus lands on an item that pass accepts: at most `most` presses.
template<typename Pass>
QQuickItem *pressUntil(QQuickWindow *window, Qt::Key key, Pass pass, int most = 80, Qt::KeyboardModifiers modifiers = {})
{
    for (int i = 0; i < most; ++i) {
        QTest::keyClick(window, key, modifiers);
        if (pass(focused(window))) {
            return focused(window);
        }
    }
    return nullptr;
}

// The ring of item, drawn: declared in it or in the shape of it that is ringed.
QQuickItem *drawnRing(QQuickItem *item)
{
    QQuickItem *ring = nullptr;
    if (item) {
        forEachItem(item, [&](QQuickItem *candidate) {
            if (!ring && candidate->objectName() == u"focusRing"_s && candidate->isVisible() && candidate->property("target").value<QQuickItem *>() == item) {
                ring = candidate;
            }
        });
    }
    return ring;
}

// The share of the ring's straight top edge (its two-pixel border, clear of the rounded corners)
// that is the accent in a freshly grabbed frame: the accent inside the control (an icon in it)
// cannot stand in for the ring there.
double accentOnRingEdge(QQuickWindow *window, QQuickItem *ring)
{
    const QImage frame = window->grabWindow();
    const qreal ratio = frame.width() / qreal(window->width());
    const QRectF rect = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const qreal corner = ring->property("radius").toReal();
    const QColor accent = AppPalette::accent();
    int matching = 0;
    int all = 0;
    for (int y = qCeil(rect.top() * ratio); y < qFloor((rect.top() + 2) * ratio); ++y) {
        for (int x = qCeil((rect.left() + corner) * ratio); x < qFloor((rect.right() - corner) * ratio); ++x) {
            if (!frame.rect().contains(x, y)) {
                continue;
            }
            const QColor pixel = frame.pixelColor(x, y);
            ++all;
            if (std::abs(pixel.red() - accent.red()) <= 24 && std::abs(pixel.green() - accent.green()) <= 24 && std::abs(pixel.blue() - accent.blue()) <= 24) {
                ++matching;
            }
        }
    }
    return all > 0 ? double(matching) / all : 0;
}

// The game card, the dialog button or the navigation item that has the focus, with its ring drawn
// in the accent along its edge and lying inside the window.
QString whyRingNotDrawn(QQuickWindow *window, QQuickItem *item)
{
    QQuickItem *ring = drawnRing(item);
    if (!ring) {
        return u"no focus ring shown on "_s + (item ? item->objectName() : u"nothing"_s);
    }
    if (!liesInside(window, ring)) {
        return u"the focus ring is out of the window"_s;
    }
    if (const double share = accentOnRingEdge(window, ring); share < 0.6) {
        return u"the focus ring's edge is not drawn in the accent (%1 of it)"_s.arg(share);
    }
    return {};
}
}

// The program driven from the keyboard alone, in the running main window, checked as drawn.
class KeyboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    // Sign in, Tab to a game that downloads here, open it, scroll to its main button, download,
    // and read the game in the download manager: no mouse event on the way.
    void signInOpenDownloadFind()
    {
        TestEnv env;
        env.startService();
        DownloadService::resetInstanceForTesting();
        QQmlApplicationEngine engine;
        QQuickWindow *window = openWindow(engine, Navigation::instance()->routeUrl(u"/login"_s));
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"loginPage"_s);

        // Phone, Tab to the code field and on to the code button, Space sends the code.
        QTRY_COMPARE(focusedName(window), u"phoneField"_s);
        type(window, u"13800138000"_s);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(focusedName(window), u"codeField"_s);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(focusedName(window), u"codeButton"_s);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(focusedName(window), u"codeField"_s);
        const QString code = QString::fromStdString(env.service()->lastSmsCode("13800138000"));
        QCOMPARE(code.size(), 6);
        type(window, code);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(AuthService::isLoggedIn());
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);

        // The frame opens with the focus on its selected section.
        QTRY_COMPARE(focusedName(window), u"navItem0"_s);
        QTRY_VERIFY(VelarinApp::instance()->gameService()->gameCount() > 0 && !VelarinApp::instance()->gameService()->isLoading());
        QTRY_VERIFY(stackSettled(window));

        // Tab through the home page to the first card whose game downloads on this system.
        QQuickItem *card = pressUntil(window, Qt::Key_Tab, [](QQuickItem *item) {
            return isGameCard(item) && item->property("controller").value<QObject *>()->property("actionLabel").toString() == u"下载"_s;
        });
        QVERIFY2(card, "no downloadable game card takes the focus from Tab");
        QTRY_VERIFY2(whyNotDrawn(window, card).isEmpty(), qPrintable(whyNotDrawn(window, card)));
        QTRY_VERIFY2(whyRingNotDrawn(window, card).isEmpty(), qPrintable(whyRingNotDrawn(window, card)));
        const QString name = card->property("game").value<Game>().name;
        QVERIFY(!name.isEmpty());

        // Enter opens it; the focus starts on the back button.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(currentScreenName(window), u"gameDetailPage"_s);
        QCOMPARE(currentScreen(window)->property("shown").value<Game>().name, name);
        QTRY_VERIFY(stackSettled(window));
        QTRY_VERIFY(focused(window) && focused(window)->objectName().isEmpty() && currentScreen(window)->isAncestorOf(focused(window)));

        // Page Down scrolls until the main button has grown in; Tab reaches it, Enter downloads.
        QQuickItem *button = nullptr;
        for (int i = 0; i < 6 && !(button && isShown(button)); ++i) {
            QTest::keyClick(window, Qt::Key_PageDown);
            QTest::qWait(250);
            button = item(window, u"mainActionButton"_s);
        }
        QTRY_VERIFY(button && isShown(button));
        // How many stops lie before it depends on the game the carousel had turned to (tags,
        // screenshots, a long text's toggle): what matters is that Tab gets there.
        QVERIFY(pressUntil(window, Qt::Key_Tab, [button](QQuickItem *item) {
            return item == button;
        }));
        QVERIFY2(whyRingNotDrawn(window, button).isEmpty(), qPrintable(whyRingNotDrawn(window, button)));
        QTest::keyClick(window, Qt::Key_Return);

        // The manager opens on its own, and lists the game.
        QTRY_COMPARE_WITH_TIMEOUT(currentScreenName(window), u"downloadManagerPage"_s, 10000);
        QTRY_VERIFY(stackSettled(window));
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = visibleText(currentScreen(window), name)));
        QVERIFY2(whyNotDrawn(window, entry).isEmpty(), qPrintable(whyNotDrawn(window, entry)));

        // Esc goes back, as the back button does, twice: to the detail page, then the frame.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(currentScreenName(window), u"gameDetailPage"_s);
        QTRY_VERIFY(stackSettled(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QTRY_VERIFY(stackSettled(window));
        QTest::qWait(200);
        DownloadService::resetInstanceForTesting();
    }

    // The shortcuts a desktop user expects, each checked by what is drawn after it.
    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("openFirst");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("shownItem");

        QTest::newRow("Ctrl+F opens the search") << int(Qt::Key_F) << int(Qt::ControlModifier) << QString() << u"searchPage"_s << QString();
        QTest::newRow("Alt+Left goes back") << int(Qt::Key_Left) << int(Qt::AltModifier) << u"SupportPage"_s << u"mainPage"_s << QString();
        QTest::newRow("Ctrl+1 home") << int(Qt::Key_1) << int(Qt::ControlModifier) << QString() << u"mainPage"_s << u"homePage"_s;
        QTest::newRow("Ctrl+2 categories") << int(Qt::Key_2) << int(Qt::ControlModifier) << QString() << u"mainPage"_s << u"categoriesPage"_s;
        QTest::newRow("Ctrl+3 favourites") << int(Qt::Key_3) << int(Qt::ControlModifier) << QString() << u"mainPage"_s << u"favoritesPage"_s;
        QTest::newRow("Ctrl+4 profile") << int(Qt::Key_4) << int(Qt::ControlModifier) << QString() << u"mainPage"_s << u"profilePage"_s;
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, openFirst);
        QFETCH(QString, screen);
        QFETCH(QString, shownItem);

        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = openWindow(engine, Navigation::instance()->pageUrl(u"MainPage"_s));
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QTRY_VERIFY(stackSettled(window));
        // Start on another section than the one the shortcut asks for.
        const bool fromFavourites = key == Qt::Key_2;
        QTest::keyClick(window, fromFavourites ? Qt::Key_3 : Qt::Key_2, Qt::ControlModifier);
        const QString from = fromFavourites ? u"favoritesPage"_s : u"categoriesPage"_s;
        QTRY_VERIFY(item(window, from) && whyNotDrawn(window, item(window, from)).isEmpty());
        if (!openFirst.isEmpty()) {
            Navigation::instance()->push(openFirst);
            QTRY_COMPARE(Navigation::instance()->depth(), 2);
            QTRY_VERIFY(stackSettled(window));
        }

        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(currentScreenName(window), screen);
        QTRY_VERIFY(stackSettled(window));
        if (!shownItem.isEmpty()) {
            QQuickItem *shown = nullptr;
            QTRY_VERIFY((shown = item(window, shownItem)) && whyNotDrawn(window, shown).isEmpty());
            // The section's navigation item has the focus, its ring drawn.
            QQuickItem *nav = focused(window);
            QVERIFY(nav && nav->objectName().startsWith(u"navItem"_s));
            QTRY_VERIFY2(whyRingNotDrawn(window, nav).isEmpty(), qPrintable(whyRingNotDrawn(window, nav)));
        }
    }

    // Narrowed past the desktop width, the window hides the sidebar: the keyboard's focus moves
    // from the sidebar item it was on to the bottom bar's item of the same section (not the
    // selected one), ring and all, and back when the window is widened again.
    void focusFollowsTheNavigationAcrossWidths()
    {
        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = openWindow(engine, Navigation::instance()->pageUrl(u"MainPage"_s));
        QVERIFY(window);
        window->resize(1600, 1000);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QTRY_VERIFY(stackSettled(window));
        QTRY_COMPARE(focusedName(window), u"navItem0"_s);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focusedName(window), u"navItem2"_s);

        for (const auto &[width, name] : { std::pair { 900, u"barItem2"_s }, std::pair { 1600, u"navItem2"_s } }) {
            window->resize(width, 1000);
            QTRY_COMPARE(focusedName(window), name);
            QQuickItem *nav = focused(window);
            QTRY_VERIFY2(whyNotDrawn(window, nav).isEmpty(), qPrintable(whyNotDrawn(window, nav)));
            QTRY_VERIFY2(whyRingNotDrawn(window, nav).isEmpty(), qPrintable(whyRingNotDrawn(window, nav)));
        }
        // Only the focus moved: home is still the section shown.
        QQuickItem *home = item(window, u"homePage"_s);
        QVERIFY(home && whyNotDrawn(window, home).isEmpty());
    }

    // Left and Right move between a download card's round buttons (a paused one: resume and
    // cancel) and stop at its edge.
    void arrowsBetweenADownloadsButtons()
    {
        TestEnv env;
        DownloadService::resetInstanceForTesting();
        DownloadItem transfer;
        transfer.id = u"keys"_s;
        transfer.name = u"星河旅途"_s;
        transfer.size = u"1 GB"_s;
        transfer.progress = 0.4;
        transfer.status = DownloadStatus::Paused;
        QVERIFY(DownloadLists::write(DownloadLists::Paused, { transfer }));
        QQmlApplicationEngine engine;
        QQuickWindow *window = openWindow(engine, Navigation::instance()->pageUrl(u"DownloadManagerPage"_s));
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"downloadManagerPage"_s);
        QTRY_VERIFY(stackSettled(window));
        currentScreen(window)->property("controller").value<QObject *>()->setProperty("selectedTab", 2);
        QQuickItem *pause = nullptr;
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((pause = item(window, u"pauseResumeButton"_s)) && (cancel = item(window, u"cancelButton"_s)) && isShown(cancel));
        QVERIFY(pressUntil(
            window, Qt::Key_Tab,
            [pause](QQuickItem *item) {
                return item == pause;
            },
            40));

        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(focused(window), cancel);
        QTRY_VERIFY2(whyRingNotDrawn(window, cancel).isEmpty(), qPrintable(whyRingNotDrawn(window, cancel)));
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(focused(window), cancel);
        QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(focused(window), pause);
        QTRY_VERIFY2(whyRingNotDrawn(window, pause).isEmpty(), qPrintable(whyRingNotDrawn(window, pause)));
        QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(focused(window), pause);
        // Nothing was pressed on the way.
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Paused).size(), 1);
        DownloadService::resetInstanceForTesting();
    }

    // Esc closes the top dialog, not the screen under it, and the focus goes back to the
    // control that opened it; a second Esc then goes back. The youth gate lets neither Esc nor
    // Alt+Left through, and no section shortcut reaches the frame beneath it.
    void escapeAndGate()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        QQmlApplicationEngine engine;
        QQuickWindow *window = openWindow(engine, Navigation::instance()->pageUrl(u"MainPage"_s));
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        Navigation::instance()->push(u"PersonalInfoPage"_s);
        QTRY_COMPARE(currentScreenName(window), u"personalInfoPage"_s);
        QTRY_VERIFY(stackSettled(window));

        // Tab to the sign-out button; Enter opens its dialog with the focus on a button.
        QQuickItem *logout = item(window, u"logoutButton"_s);
        QVERIFY(logout);
        QVERIFY(pressUntil(
            window, Qt::Key_Tab,
            [logout](QQuickItem *item) {
                return item == logout;
            },
            40));
        QTest::keyClick(window, Qt::Key_Return);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = objects(window, u"logoutDialog"_s).value(0)) && dialog->property("opened").toBool());
        QQuickItem *dialogButton = focused(window);
        QVERIFY(dialogButton && dialogButton->objectName().startsWith(u"dialog"_s));
        QTRY_VERIFY2(whyRingNotDrawn(window, dialogButton).isEmpty(), qPrintable(whyRingNotDrawn(window, dialogButton)));

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(currentScreenName(window), u"personalInfoPage"_s);
        QTRY_COMPARE(focused(window), logout);
        QTRY_VERIFY2(whyRingNotDrawn(window, logout).isEmpty(), qPrintable(whyRingNotDrawn(window, logout)));
        QVERIFY(AuthService::isLoggedIn());

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QTRY_VERIFY(stackSettled(window));

        // The gate above the frame: nothing goes past it.
        Navigation::instance()->openYouthGate();
        QTRY_VERIFY(Navigation::instance()->youthGateOpen());
        const QString gate = currentScreenName(window);
        QVERIFY(gate != u"mainPage"_s);
        QTRY_VERIFY(stackSettled(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
        QTest::qWait(400);
        QCOMPARE(currentScreenName(window), gate);
        QVERIFY(Navigation::instance()->youthGateOpen());
        QVERIFY(whyNotDrawn(window, currentScreen(window)).isEmpty());
        Navigation::instance()->closeYouthGate();
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        // The frame below stayed on its first section.
        QQuickItem *home = item(window, u"homePage"_s);
        QVERIFY(home && whyNotDrawn(window, home).isEmpty());
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
