#include "appsettings.h"
#include "categoriespagecontroller.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "favorites.h"
#include "favoritespagecontroller.h"
#include "gamedetailcontroller.h"
#include "gamelistmodel.h"
#include "gamelistpagecontroller.h"
#include "gameservice.h"
#include "homepagecontroller.h"
#include "localservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "onlinegamespagecontroller.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "searchpagecontroller.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using namespace Qt::StringLiterals;

namespace
{
// Allowed by the default list (casual, puzzle, education) and hidden by it.
constexpr qint64 Allowed = 1;
constexpr qint64 Hidden = 2;
// "Puzzle": allowed, the letter case ignored as the category filter ignores it.
constexpr qint64 AllowedOtherCase = 3;

QJsonObject game(qint64 id, const QString &category)
{
    // Featured, online and popular, so that every row of every screen could show it.
    return { { u"id"_s, id }, { u"name"_s, u"游戏%1"_s.arg(id) }, { u"category"_s, category }, { u"isFeatured"_s, true }, { u"isOnlineGame"_s, true },
        { u"onlineGameUrl"_s, u"https://play.example/%1"_s.arg(id) }, { u"downloads"_s, 60000000 } };
}

// A local service of its own that serves exactly these games.
class Catalogue
{
public:
    Catalogue()
    {
        QFile file(m_dir.filePath(u"games.json"_s));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonArray { game(Allowed, u"casual"_s), game(Hidden, u"action"_s), game(AllowedOtherCase, u"Puzzle"_s) }).toJson());
        file.close();
        LocalService::Options options;
        options.gamesFile = file.fileName().toStdString();
        m_service = std::make_unique<LocalService>(options);
        m_service->start();
        AppSettings::setApiBaseForTesting(QString::fromStdString(m_service->apiBase()));
    }
    ~Catalogue() { m_service->stop(); }
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    static bool idle()
    {
        return QTest::qWaitFor([] {
            return !VelarinApp::instance()->gameService()->isLoading();
        });
    }
    static bool load()
    {
        VelarinApp::instance()->gameService()->startLoadGames();
        return idle();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
};

QList<qint64> ids(const QList<Game> &games)
{
    QList<qint64> found;
    for (const Game &g : games) {
        found.append(g.id);
    }
    return found;
}

// Every screen that shows games, opened on the loaded catalogue and kept open while youth mode
// changes underneath it.
struct Screens
{
    HomePageController home;
    CategoriesPageController categories;
    SearchPageController search;
    OnlineGamesPageController onlineGames;
    FavoritesPageController favorites;
    GameListPageController gameList;

    bool open()
    {
        for (const qint64 id : { Allowed, Hidden, AllowedOtherCase }) {
            Favorites::add(id);
        }
        QCoro::waitFor(favorites.loadFavoritesTask());
        QList<Game> all;
        for (const qint64 id : { Allowed, Hidden, AllowedOtherCase }) {
            all.append(*QCoro::waitFor(VelarinApp::instance()->gameService()->getGameById(id)));
        }
        gameList.setGames(GameListPageController::toVariantList(all));
        search.onSearchChanged(u"游戏"_s);
        return Catalogue::idle() && search.resultsModel()->count() > 0;
    }

    // The games a screen shows; for the sidebar counts, the ids of games counted under their code.
    QList<qint64> shown(const QString &screen) const
    {
        if (screen == u"home carousel"_s) {
            return ids(home.featuredModel()->games());
        }
        if (screen == u"home online row"_s) {
            return ids(home.onlineModel()->games());
        }
        if (screen == u"home newest row"_s) {
            return ids(home.newestModel()->games());
        }
        if (screen == u"home popular row"_s) {
            return ids(home.popularModel()->games());
        }
        if (screen == u"categories panel"_s) {
            return ids(categories.panelModel()->games());
        }
        if (screen == u"categories counts"_s) {
            QList<qint64> counted;
            if (categories.counts().at(6) > 0) { // casual
                counted.append(Allowed);
            }
            if (categories.counts().at(0) > 0) { // action
                counted.append(Hidden);
            }
            return counted;
        }
        if (screen == u"search results"_s) {
            return ids(search.resultsModel()->games());
        }
        if (screen == u"online games"_s) {
            return ids(onlineGames.model()->games());
        }
        if (screen == u"favourites"_s) {
            return ids(favorites.model()->games());
        }
        if (screen == u"game list"_s) {
            return ids(gameList.model()->games());
        }
        return {};
    }

    // Every screen in its empty state.
    [[nodiscard]] bool allEmpty() const
    {
        return home.featuredModel()->count() == 0 && home.onlineModel()->count() == 0 && home.newestModel()->count() == 0 && home.popularModel()->count() == 0
            && categories.panelEmpty() && categories.counts() == QList<int>(11, 0) && search.body() == SearchPageController::NoResults && onlineGames.isEmpty()
            && favorites.count() == 0 && favorites.countText() == u"共 0 款收藏的游戏"_s && gameList.count() == 0;
    }
};

ParentalControlService *parental()
{
    return ParentalControlService::instance();
}
}

class TestYouthModeFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ParentalControlService::resetInstanceForTesting(); }
    void cleanup() { ParentalControlService::resetInstanceForTesting(); }

    void everyScreenHidesWhatIsNotAllowed_data()
    {
        QTest::addColumn<QString>("screen");
        for (const QString &screen : { u"home carousel"_s, u"home online row"_s, u"home newest row"_s, u"home popular row"_s, u"categories panel"_s,
                 u"categories counts"_s, u"search results"_s, u"online games"_s, u"favourites"_s, u"game list"_s }) {
            QTest::addRow("%s", qPrintable(screen)) << screen;
        }
    }

    // Youth mode switched on, the list edited and youth mode switched off while the screens
    // stay open: each shows the change at once.
    void everyScreenHidesWhatIsNotAllowed()
    {
        QFETCH(QString, screen);
        TestEnv env;
        Catalogue catalogue;
        QVERIFY(Catalogue::load());
        Screens screens;
        QVERIFY(screens.open());
        QVERIFY(screens.shown(screen).contains(Allowed));
        QVERIFY(screens.shown(screen).contains(Hidden));

        parental()->setYouthModeEnabled(true);
        QVERIFY(screens.shown(screen).contains(Allowed));
        QVERIFY(!screens.shown(screen).contains(Hidden));
        if (screen != u"categories counts"_s) {
            QVERIFY(screens.shown(screen).contains(AllowedOtherCase));
        }

        parental()->setAllowedCategories({ u"action"_s });
        QVERIFY(!screens.shown(screen).contains(Allowed));
        QVERIFY(screens.shown(screen).contains(Hidden));

        parental()->setYouthModeEnabled(false);
        QVERIFY(screens.shown(screen).contains(Allowed));
        QVERIFY(screens.shown(screen).contains(Hidden));
    }

    void badAllowedLists_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addRow("empty") << QStringList();
        QTest::addRow("unknown codes only") << QStringList { u"moba"_s, u"education"_s, u""_s };
    }

    // Nothing allowed that the catalogue has: every screen shows its empty state.
    void badAllowedLists()
    {
        QFETCH(QStringList, allowed);
        TestEnv env;
        Catalogue catalogue;
        parental()->setYouthModeEnabled(true);
        parental()->setAllowedCategories(allowed);
        QVERIFY(Catalogue::load());
        Screens screens;
        screens.search.onSearchChanged(u"游戏"_s);
        QCoro::waitFor(screens.favorites.loadFavoritesTask());
        QVERIFY(Catalogue::idle());
        QVERIFY(screens.allEmpty());
        QCOMPARE(VelarinApp::instance()->gameService()->gameCount(), 0);
    }

    // A stored value that is not a list reads as the default list.
    void allowedCategoriesNotAList()
    {
        TestEnv env;
        Catalogue catalogue;
        parental()->setYouthModeEnabled(true);
        PreferenceStore::instance()->setString(u"allowed_categories"_s, u"action"_s);
        QVERIFY(Catalogue::load());
        HomePageController home;
        QCOMPARE(ids(home.featuredModel()->games()), (QList<qint64> { Allowed, AllowedOtherCase }));
    }

    // Installers already fetched or on their way are the family's files: the manager keeps
    // listing them whatever youth mode hides.
    void downloadsOfHiddenGamesStayListed()
    {
        TestEnv env;
        DownloadService::resetInstanceForTesting();
        DownloadItem done;
        done.id = QString::number(Hidden);
        done.name = u"游戏%1"_s.arg(Hidden);
        done.status = DownloadStatus::Completed;
        done.completedTime = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
        DownloadItem paused = done;
        paused.id = QString::number(AllowedOtherCase);
        paused.status = DownloadStatus::Paused;
        paused.completedTime = {};
        DownloadLists::write(DownloadLists::Completed, { done });
        DownloadLists::write(DownloadLists::Paused, { paused });
        parental()->setYouthModeEnabled(true);
        parental()->setAllowedCategories({});
        {
            DownloadManagerController page;
            QCOMPARE(page.completedList().size(), 1);
            QCOMPARE(page.pausedList().size(), 1);
        }
        DownloadService::resetInstanceForTesting();
    }

    // A detail page reached past the lists says why and closes; its actions and the service
    // refuse the game as well.
    void detailPageOfAHiddenGame()
    {
        TestEnv env;
        Catalogue catalogue;
        QVERIFY(Catalogue::load());
        GameService *service = VelarinApp::instance()->gameService();
        const Game hidden = *QCoro::waitFor(service->getGameById(Hidden));
        const Game allowed = *QCoro::waitFor(service->getGameById(Allowed));
        QSignalSpy pops(Navigation::instance(), &Navigation::popRequested);

        {
            GameDetailController open;
            open.setGame(hidden);
            QCOMPARE(pops.count(), 0);
        }

        parental()->setYouthModeEnabled(true);
        {
            GameDetailController page;
            page.setGame(allowed);
            QCOMPARE(pops.count(), 0);
        }
        MessageQueue::instance()->clear();
        GameDetailController page;
        page.setGame(hidden);
        QCOMPARE(pops.count(), 1);
        QCOMPARE(MessageQueue::instance()->text(), u"青少年模式下不可访问该游戏"_s);

        // The page opened by id closes as well, once the game is known.
        GameDetailController byId;
        byId.setGameId(Hidden);
        QTRY_COMPARE(pops.count(), 2);

        MessageQueue::instance()->clear();
        QCoro::waitFor(page.runMain());
        QCOMPARE(MessageQueue::instance()->text(), u"青少年模式下不可访问该游戏"_s);

        for (const bool online : { false, true }) {
            const QVariantMap refused = QCoro::waitFor(online ? service->playOnlineGame(Hidden) : service->downloadGame(Hidden));
            QVERIFY(!refused.value(u"success"_s).toBool());
            QCOMPARE(refused.value(u"code"_s).toString(), u"YOUTH_MODE_RESTRICTED"_s);
            QCOMPARE(refused.value(u"message"_s).toString(), u"青少年模式下不可访问该游戏"_s);
        }
        // A game the service cannot name is not handed out either.
        QCOMPARE(QCoro::waitFor(service->downloadGame(999999)).value(u"code"_s).toString(), u"YOUTH_MODE_RESTRICTED"_s);
        // The allowed one goes on to the ordinary checks (here: not signed in).
        QCOMPARE(QCoro::waitFor(service->downloadGame(Allowed)).value(u"code"_s).toString(), u"LOGIN_REQUIRED"_s);
    }
};

QTEST_GUILESS_MAIN(TestYouthModeFilter)
#include "tst_youthmodefilter.moc"
