#include "game.h"
#include "gamelistpagecontroller.h"
#include "localservice.h"
#include "navigation.h"
#include "platform.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"
#include "windowcheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// Every screen the program can open, opened in the real main window through Navigation, signed
// out and signed in, at the default and at the minimum window size. A screen passes when it
// opened without a QML warning and its heading, its fixed header and the top of its content are
// drawn inside the window.
namespace
{
const QString AdultPhone = u"13800138000"_s;
const QString AdultNickname = u"星河旅人"_s;

enum class Needs {
    Nothing,
    CatalogueGame, // a downloadable game of the local catalogue, with screenshots
    OnlineGame, // a browser game of the local catalogue
    GameList, // a home section in full
};

enum class When {
    Always,
    SignedOut,
    SignedIn,
};

struct Screen
{
    QString name; // its QML type
    int section = -1; // one of the main frame's sections, switched rather than pushed
    Needs needs = Needs::Nothing;
    When when = When::Always;
    QString title; // its heading; empty: the name of the game it shows
    QStringList header; // object names or texts that must lie wholly in the window
    QStringList content; // ... that must begin in the window (they may scroll on below)
    QString shows = {}; // object name of the screen that takes its place, when another does
};

// The main frame's sections first, then every screen under src/pages in alphabetical order.
const QList<Screen> &screens()
{
    static const QList<Screen> list {
        { u"HomePage"_s, 0, Needs::Nothing, When::Always, u"精选推荐"_s, { u"searchBarField"_s }, { u"featuredSection"_s } },
        { u"CategoriesPage"_s, 1, Needs::Nothing, When::Always, u"游戏分类"_s, {}, { u"categoryEntries"_s } },
        { u"FavoritesPage"_s, 2, Needs::Nothing, When::Always, u"我的收藏"_s, { u"favoritesHeader"_s }, { u"favoritesEmpty"_s } },
        { u"ProfilePage"_s, 3, Needs::Nothing, When::SignedOut, u"点击登录"_s, { u"profileHeader"_s }, { u"figuresCard"_s } },
        { u"ProfilePage"_s, 3, Needs::Nothing, When::SignedIn, AdultNickname, { u"profileHeader"_s }, { u"figuresCard"_s } },
        { u"DownloadManagerPage"_s, -1, Needs::Nothing, When::Always, u"下载管理"_s, { u"menuButton"_s }, { u"tabs"_s } },
        { u"DownloadSettingsPage"_s, -1, Needs::Nothing, When::Always, u"下载设置"_s, {}, { u"maxConcurrentSlider"_s } },
        { u"GameDetailPage"_s, -1, Needs::CatalogueGame, When::Always, {}, { u"headerNameBlock"_s, u"favoriteButton"_s, u"shareButton"_s },
            { u"screenshotsSection"_s } },
        { u"GameListPage"_s, -1, Needs::GameList, When::Always, u"热门游戏"_s, { u"gameListTitle"_s }, { u"gameListGrid"_s } },
        { u"InvitationRewardsPage"_s, -1, Needs::Nothing, When::Always, u"邀请有礼"_s, { u"backButton"_s }, { u"linkCard"_s } },
        { u"LoginPage"_s, -1, Needs::Nothing, When::Always, u"Lumora游戏平台"_s, { u"loginCard"_s }, {} },
        { u"MoreSettingsPage"_s, -1, Needs::Nothing, When::Always, u"更多设置"_s, { u"backButton"_s }, { u"deleteAccountRow"_s } },
        { u"NotificationSettingsPage"_s, -1, Needs::Nothing, When::Always, u"通知设置"_s, { u"backButton"_s }, { u"switch0"_s } },
        { u"OnlineGamePage"_s, -1, Needs::OnlineGame, When::Always, {}, { u"openInBrowserButton"_s, u"openedPanel"_s }, {} },
        { u"OnlineGamesPage"_s, -1, Needs::Nothing, When::Always, u"在线游戏"_s, { u"onlineGamesHeader"_s }, { u"onlineGamesGrid"_s } },
        // With no account to show, the screen hands over to the sign-in page.
        { u"PersonalInfoPage"_s, -1, Needs::Nothing, When::SignedOut, u"Lumora游戏平台"_s, { u"loginCard"_s }, {}, u"loginPage"_s },
        { u"PersonalInfoPage"_s, -1, Needs::Nothing, When::SignedIn, u"个人信息"_s, { u"backButton"_s }, { u"vipCard"_s } },
        { u"PlaceholderPage"_s, -1, Needs::Nothing, When::Always, u"详情"_s, {}, {} },
        // With no account to verify, the screen closes itself.
        { u"RealNameVerificationPage"_s, -1, Needs::Nothing, When::SignedOut, u"精选推荐"_s, {}, {}, u"mainPage"_s },
        { u"RealNameVerificationPage"_s, -1, Needs::Nothing, When::SignedIn, u"实名认证"_s, {}, { u"verifiedCard"_s } },
        { u"SearchPage"_s, -1, Needs::Nothing, When::Always, u"热门分类"_s, { u"searchField"_s, u"viewModeSwitch"_s }, { u"searchHome"_s } },
        { u"SupportPage"_s, -1, Needs::Nothing, When::Always, u"帮助与支持"_s, { u"backButton"_s }, { u"nameField"_s } },
        { u"YouthModeSettingsPage"_s, -1, Needs::Nothing, When::Always, u"青少年模式设置"_s, { u"backButton"_s }, { u"youthModeSwitch"_s } },
        { u"YouthModeVerificationPage"_s, -1, Needs::Nothing, When::Always, u"青少年模式"_s, {}, { u"timeRemainingCard"_s } },
    };
    return list;
}

// Visible items under root named key: by object name, or a Text showing key.
QList<QQuickItem *> findShown(QQuickItem *root, const QString &key)
{
    QList<QQuickItem *> found;
    WindowCheck::forEachItem(root, [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->objectName() == key || (item->inherits("QQuickText") && item->property("text").toString() == key)) {
            found.append(item);
        }
    });
    return found;
}

QString describe(const QRectF &r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Why item is not drawn in full inside the window (and inside every ancestor that clips it),
// or an empty string. With wholly false only its left, right and top edges have to be inside.
QString whyNotShown(QQuickItem *item, bool wholly)
{
    QQuickWindow *window = item->window();
    if (!item->isVisible()) {
        return u"not visible"_s;
    }
    if (item->width() <= 0 || item->height() <= 0) {
        return u"has no size"_s;
    }
    qreal opacity = 1;
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        opacity *= i->opacity();
    }
    if (opacity < 0.999) {
        return u"drawn at opacity %1"_s.arg(opacity);
    }
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const auto inside = [&](const QRectF &bounds) {
        constexpr qreal slack = 0.5;
        const bool across = rect.left() >= bounds.left() - slack && rect.right() <= bounds.right() + slack;
        const bool down = wholly ? rect.top() >= bounds.top() - slack && rect.bottom() <= bounds.bottom() + slack
                                 : rect.top() >= bounds.top() - slack && rect.top() < bounds.bottom();
        return across && down;
    };
    const QRectF windowRect(0, 0, window->width(), window->height());
    if (!inside(windowRect)) {
        return u"at %1, outside the window %2"_s.arg(describe(rect), describe(windowRect));
    }
    for (QQuickItem *i = item->parentItem(); i; i = i->parentItem()) {
        if (i->clip()) {
            const QRectF clipRect = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
            if (!inside(clipRect)) {
                return u"at %1, cut off by %2 %3 %4"_s.arg(
                    describe(rect), QString::fromLatin1(i->metaObject()->className()), i->objectName(), describe(clipRect));
            }
        }
    }
    return {};
}

// The problems of a screen's heading, header and content; empty when it is shown as it should be.
QStringList problems(QQuickItem *screen, const QString &title, const QStringList &header, const QStringList &content)
{
    QStringList found;
    const auto check = [&](const QString &what, const QString &key, bool wholly) {
        const QList<QQuickItem *> candidates = findShown(screen, key);
        if (candidates.isEmpty()) {
            found.append(u"%1 \"%2\": no visible item"_s.arg(what, key));
            return;
        }
        QString first;
        for (QQuickItem *candidate : candidates) {
            const QString why = whyNotShown(candidate, wholly);
            if (why.isEmpty()) {
                return;
            }
            if (first.isEmpty()) {
                first = why;
            }
        }
        found.append(u"%1 \"%2\": %3"_s.arg(what, key, first));
    };
    check(u"heading"_s, title, true);
    // Where OpenGL is a software rasteriser the program draws with Qt Quick's software renderer,
    // which leaves shader effects out, and what they draw with them (a Material switch's handle
    // or a raised button's fill is lifted by one).
    WindowCheck::forEachItem(screen, [&](QQuickItem *item) {
        if (item->isVisible() && item->inherits("QQuickShaderEffect")) {
            QString path;
            for (QQuickItem *i = item; i && i != screen; i = i->parentItem()) {
                path.prepend(u" > "_s + (i->objectName().isEmpty() ? QString::fromLatin1(i->metaObject()->className()) : i->objectName()));
            }
            found.append(u"drawn through a shader effect:"_s + path);
        }
    });
    for (const QString &key : header) {
        check(u"header"_s, key, true);
    }
    for (const QString &key : content) {
        check(u"content"_s, key, false);
    }
    return found;
}

QQuickItem *stackOf(QQuickWindow *window)
{
    return window->findChild<QQuickItem *>(u"navigationStack"_s);
}

using WindowCheck::currentScreen;
using WindowCheck::currentScreenName;

bool stackBusy(QQuickWindow *window)
{
    return stackOf(window)->property("busy").toBool();
}

// The main frame's pager: the Flickable its sections slide in.
QQuickItem *pagerOf(QQuickItem *frame)
{
    const QList<QQuickItem *> children = frame->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickFlickable")) {
            return child;
        }
    }
    return nullptr;
}

// Screens that load something show it only once their controller says it is done.
bool stillLoading(QQuickItem *screen)
{
    auto *controller = screen->property("controller").value<QObject *>();
    if (!controller) {
        return false;
    }
    return controller->property("loading").toBool() || controller->property("isLoading").toBool();
}

// One window, with its local service and its state folder, shared by the rows of one state and size.
struct Fixture
{
    QString key; // set once the window is open
    TestEnv env;
    QList<Game> games;
    QStringList warnings;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};
}

class EveryScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Startup::configureApplication();
        // The browser game's hand-over and any other launch stay inside the test.
        Platform::setLauncherForTesting([](Platform::LaunchKind, const QUrl &) {
            return true;
        });
    }

    void cleanupTestCase()
    {
        dropFixture();
        Platform::setLauncherForTesting({});
    }

    void opensClean_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("screen");
        // Rows of one window follow each other, so that the window is made once for them.
        for (const QSize size : { QSize(1600, 1000), QSize(1200, 800) }) {
            for (const bool signedIn : { false, true }) {
                for (qsizetype i = 0; i < screens().size(); ++i) {
                    const Screen &s = screens().at(i);
                    if ((s.when == When::SignedIn && !signedIn) || (s.when == When::SignedOut && signedIn)) {
                        continue;
                    }
                    QTest::addRow("%dx%d %s %s", size.width(), size.height(), signedIn ? "signed in" : "signed out", qPrintable(s.name))
                        << size << signedIn << int(i);
                }
            }
        }
    }

    void opensClean()
    {
        QFETCH(QSize, size);
        QFETCH(bool, signedIn);
        QFETCH(int, screen);
        const Screen &s = screens().at(screen);

        useWindow(size, signedIn);
        if (!m_fixture || m_fixture->key.isEmpty()) {
            return; // the window did not open
        }
        QQuickWindow *window = m_fixture->window;
        if (Navigation::instance()->depth() != 1 || currentScreenName(window) != u"mainPage"_s) {
            // A row before this one failed half-way; what it printed was reported with it.
            Navigation::instance()->clearAndOpenRoute(u"/home"_s);
            QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
            QTRY_VERIFY(!stackBusy(window));
            m_fixture->warnings.clear();
        }
        QQuickItem *frame = currentScreen(window);
        auto *frameController = frame->property("controller").value<QObject *>();
        QQuickItem *pager = pagerOf(frame);
        QVERIFY(frameController && pager);

        QVariantMap properties;
        QString title = s.title;
        const auto game = [&](bool online) {
            for (const Game &g : std::as_const(m_fixture->games)) {
                if (g.isOnlineGame == online && (online || !g.screenshots.isEmpty())) {
                    return g;
                }
            }
            return Game();
        };
        switch (s.needs) {
        case Needs::Nothing:
            if (s.name == u"PlaceholderPage"_s) {
                properties = { { u"pageTitle"_s, s.title } };
            }
            break;
        case Needs::CatalogueGame: {
            const Game g = game(false);
            properties = { { u"game"_s, QVariant::fromValue(g) }, { u"gameId"_s, g.id } };
            title = g.name;
            break;
        }
        case Needs::OnlineGame: {
            const Game g = game(true);
            // Shown as after a hand-over that worked, without the page closing itself two
            // seconds later in the middle of the check.
            properties = { { u"game"_s, QVariant::fromValue(g) }, { u"handOverOnOpen"_s, false } };
            title = g.name;
            break;
        }
        case Needs::GameList:
            properties = GameListPageController::pageProperties(s.title, m_fixture->games.mid(0, 12));
            break;
        }
        QVERIFY(!title.isEmpty());

        // What the main window printed as it opened is reported with the first row it serves.
        const QStringList windowWarnings = std::exchange(m_fixture->warnings, {});
        QQuickItem *shown = nullptr;
        if (s.section >= 0) {
            QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, s.section));
            QTRY_COMPARE(frameController->property("selectedIndex").toInt(), s.section);
            QTRY_COMPARE(pager->property("contentX").toReal(), s.section * pager->width());
            const QString objectName = s.name.left(1).toLower() + s.name.mid(1);
            QTRY_VERIFY((shown = WindowCheck::itemUnder(frame, objectName)));
        } else {
            QVERIFY(Navigation::instance()->push(s.name, properties) > 0);
            if (s.shows.isEmpty()) {
                QTRY_COMPARE(Navigation::instance()->depth(), 2);
                QTRY_VERIFY(currentScreen(window) != frame);
            } else {
                QTRY_COMPARE(currentScreenName(window), s.shows);
            }
            QTRY_VERIFY(!stackBusy(window));
            shown = currentScreen(window);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!stillLoading(shown), 10000);

        // Entrances fade and slide headings in: what is checked is the screen once they are over.
        QStringList found;
        (void)QTest::qWaitFor(
            [&] {
                found = problems(shown, title, s.header, s.content);
                return found.isEmpty();
            },
            4000);
        const QStringList openWarnings = m_fixture->warnings;

        // Back to the main frame's first section, for the next row.
        if (s.section >= 0) {
            QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, 0));
            QTRY_COMPARE(pager->property("contentX").toReal(), 0.0);
        } else if (s.shows.isEmpty()) {
            Navigation::instance()->pop();
            QTRY_COMPARE(Navigation::instance()->depth(), 1);
            QTRY_VERIFY(!stackBusy(window));
            QCOMPARE(currentScreen(window), frame);
        } else if (currentScreen(window) != frame) {
            // The screen cleared the stack for the one that took its place.
            Navigation::instance()->clearAndOpenRoute(u"/home"_s);
            QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
            QTRY_VERIFY(!stackBusy(window));
            QTRY_COMPARE(currentScreen(window)->width(), qreal(size.width()));
        }
        const QStringList closeWarnings = m_fixture->warnings.mid(openWarnings.size());

        QStringList report;
        for (const QString &warning : windowWarnings) {
            report.append(u"QML warning while the main window opened: "_s + warning);
        }
        for (const QString &warning : openWarnings) {
            report.append(u"QML warning while it opened: "_s + warning);
        }
        for (const QString &warning : closeWarnings) {
            report.append(u"QML warning while it closed: "_s + warning);
        }
        report.append(found);
        if (!report.isEmpty()) {
            QFAIL(qPrintable(u"\n    "_s + report.join(u"\n    "_s)));
        }
    }

private:
    void useWindow(QSize size, bool signedIn)
    {
        const QString key = u"%1x%2 %3"_s.arg(size.width()).arg(size.height()).arg(signedIn);
        if (m_fixture && m_fixture->key == key) {
            return;
        }
        dropFixture();
        m_fixture = std::make_unique<Fixture>();
        m_fixture->env.startService();

        const QJsonArray catalogue = m_fixture->env.request(u"GET"_s, u"/games"_s).value(u"data"_s).toArray();
        for (const QJsonValue &entry : catalogue) {
            if (std::optional<Game> game = Game::fromJson(entry.toObject())) {
                m_fixture->games.append(*game);
            }
        }
        QVERIFY(!m_fixture->games.isEmpty());

        if (signedIn) {
            QVERIFY2(m_fixture->env.signIn(AdultPhone), "signing in at the local service failed");
        }

        m_fixture->engine = std::make_unique<QQmlApplicationEngine>();
        connect(m_fixture->engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings) {
                m_fixture->warnings.append(warning.toString());
            }
        });
        QQuickWindow *window = Startup::loadMainWindow(*m_fixture->engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        m_fixture->window = window;
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QTRY_COMPARE(currentScreen(window)->width(), qreal(size.width()));
        QTRY_COMPARE(currentScreen(window)->height(), qreal(size.height()));
        // The main frame's first catalogue load belongs to the window, not to the first row.
        QQuickItem *home = nullptr;
        QTRY_VERIFY((home = WindowCheck::itemUnder(currentScreen(window), u"homePage"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(!stillLoading(home), 10000);
        m_fixture->key = key;
    }

    void dropFixture()
    {
        if (!m_fixture) {
            return;
        }
        // The window goes before the state folder and the service it reads from.
        m_fixture->engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
    }

    std::unique_ptr<Fixture> m_fixture;
};

QTEST_MAIN(EveryScreenTest)
#include "tst_everyscreen.moc"
