/*
 * Tests the home page's controller: its number and slide helpers, the game rows it derives from
 * the shared catalogue, and its loading state. Tests that need a catalogue write one as JSON,
 * serve it from a local service and create the page before loading, so that the page can follow
 * the load. The order matters: TestEnv, then Catalogue, which redirects the API base, then the
 * controller, then load(). The rows are mostly compared by game id.
 */
#include "appsettings.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "homepagecontroller.h"
#include "localservice.h"
#include "navigation.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A local service of its own that serves exactly the games given.
class Catalogue
{
public:
    // The file is closed before the service starts, so its content is written out by the time the
    // service can read it. The base address is taken after start() and points the shared API
    // settings at this service.
    explicit Catalogue(const QJsonArray &games)
    {
        QFile file(m_dir.filePath(u"games.json"_s));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(games).toJson());
        file.close();
        LocalService::Options options;
        options.gamesFile = file.fileName().toStdString();
        m_service = std::make_unique<LocalService>(options);
        m_service->start();
        AppSettings::setApiBaseForTesting(QString::fromStdString(m_service->apiBase()));
    }
    ~Catalogue() { m_service->stop(); }

    // Loads it into the shared game service.
    static bool load()
    {
        // Static because the game service is shared; a Catalogue must exist beforehand to have set
        // the address. Waits just for loading to end and not for games to appear, since one test
        // serves an empty list. So true means that the request is over, not that it succeeded.
        GameService *service = VelarinApp::instance()->gameService();
        service->startLoadGames();
        return QTest::qWaitFor([service] {
            return !service->isLoading();
        });
    }

private:
    // Declared before the service so that it is destroyed after it; the games file stays in place
    // as long as the service exists.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
};

// The online address is JSON null for a game that is not online. The category is fixed to action,
// which is what the filter request in a later test asks for.
QJsonObject game(int id, qint64 downloads, bool online = false, bool featured = false)
{
    return { { u"id"_s, id }, { u"name"_s, u"游戏%1"_s.arg(id) }, { u"category"_s, u"action"_s }, { u"downloads"_s, downloads }, { u"isOnlineGame"_s, online },
        { u"isFeatured"_s, featured }, { u"onlineGameUrl"_s, online ? QJsonValue(u"https://play.example/%1"_s.arg(id)) : QJsonValue() } };
}

QList<qint64> ids(const GameListModel *model)
{
    QList<qint64> list;
    for (const Game &g : model->games()) {
        list.append(g.id);
    }
    return list;
}
}

class TestHome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << qint64(0) << u"0"_s;
        QTest::addRow("9999 stays plain") << qint64(9999) << u"9999"_s;
        QTest::addRow("10000") << qint64(10000) << u"1.0万"_s;
        QTest::addRow("fifty-six million stays in 万") << qint64(56000000) << u"5600.0万"_s;
        // 99999999 / 10000 = 9999.9999 rounds up to 10000.0, yet the unit is picked from the
        // unrounded count.
        QTest::addRow("99999999 stays in 万") << qint64(99999999) << u"10000.0万"_s;
        QTest::addRow("100000000") << qint64(100000000) << u"1.0亿"_s;
        QTest::addRow("about 123 million") << qint64(123456789) << u"1.2亿"_s;
    }

    void downloadCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(HomePageController::formatDownloads(count), text);
    }

    void slideScale()
    {
        QCOMPARE(HomePageController::slideScale(0), 1.0);
        QCOMPARE(HomePageController::slideScale(-4), 0.0);
        // Neighbours are eased, so a neighbour is larger than the plain 0.7.
        QVERIFY(HomePageController::slideScale(1) > 0.7);
        QVERIFY(HomePageController::slideScale(1) < 1.0);
        QCOMPARE(HomePageController::slideScale(1), HomePageController::slideScale(-1));
    }

    // Online: the first six online games; newest: the first six; popular: more than fifty
    // million downloads, every one of them; all in catalogue order.
    void rowsFollowTheCatalogue()
    {
        TestEnv env;
        QJsonArray games;
        for (int id = 1; id <= 9; ++id) {
            // Games 2 to 9 are online, eight in total, so the row's limit of six is exceeded. Game
            // 1 is not, which makes the online and newest rows differ.
            games.append(game(id, 0, /*online*/ id >= 2, /*featured*/ id == 3));
        }
        games.append(game(10, 50000000));
        // One above the limit, next to game 10 exactly on it, which must stay out.
        games.append(game(11, 50000001));
        games.append(game(12, 2000000000));
        Catalogue catalogue(games);
        HomePageController home;
        QSignalSpy changed(&home, &HomePageController::changed);
        QVERIFY(Catalogue::load());
        QVERIFY(changed.size() >= 2);
        QVERIFY(!home.isLoading());

        QCOMPARE(ids(home.onlineModel()), (QList<qint64> { 2, 3, 4, 5, 6, 7 }));
        QCOMPARE(ids(home.newestModel()), (QList<qint64> { 1, 2, 3, 4, 5, 6 }));
        QCOMPARE(ids(home.popularModel()), (QList<qint64> { 11, 12 }));
        QCOMPARE(ids(home.featuredModel()), (QList<qint64> { 3 }));
        // What the list view reads row by row: the popular games, not the catalogue's first rows.
        const GameListModel *popular = home.popularModel();
        QCOMPARE(popular->rowCount(), 2);
        QCOMPARE(popular->data(popular->index(0), GameListModel::NameRole).toString(), u"游戏11"_s);
        QCOMPARE(popular->data(popular->index(1), GameListModel::GameRole).value<Game>().id, 12);
        QCOMPARE(popular->get(1).id, 12);
        // Row 2 does not exist: get() answers with a Game whose id is 0.
        QCOMPARE(popular->get(2).id, 0);

        // "查看更多" of the newest section hands over up to 20 games, not the six shown.
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        home.openNewestList();
        QCOMPARE(pushes.size(), 1);
        const QVariantMap properties = pushes.first().at(2).toMap();
        QCOMPARE(properties.value(u"title"_s).toString(), u"最新上架"_s);
        QCOMPARE(properties.value(u"subtitle"_s).toString(), QString());
        // The twelve games fit under 20; six would mean that the shown row had been passed on.
        QCOMPARE(properties.value(u"games"_s).toList().size(), 12);

        home.openPopularList();
        QCOMPARE(pushes.last().at(2).toMap().value(u"games"_s).toList().size(), 2);
        QCOMPARE(pushes.last().at(2).toMap().value(u"title"_s).toString(), u"热门游戏"_s);
    }

    // Any catalogue request elsewhere puts the page into its loading view until it ends.
    void loadingDuringAnyRequest()
    {
        TestEnv env;
        Catalogue catalogue({ game(1, 0) });
        HomePageController home;
        QVERIFY(Catalogue::load());
        GameService *service = VelarinApp::instance()->gameService();
        service->startSearchGames(u"游戏"_s);
        // Checked before the event loop runs again, so the flag must be set by the time the start
        // call returns.
        QVERIFY(home.isLoading());
        QTRY_VERIFY(!home.isLoading());
        service->startFilterByCategory(u"action"_s);
        QVERIFY(home.isLoading());
        QTRY_VERIFY(!home.isLoading());
        // A filter leaves the catalogue as it is: the home rows are not rebuilt.
        QCOMPARE(ids(home.newestModel()), (QList<qint64> { 1 }));
    }

    void emptyCatalogue()
    {
        TestEnv env;
        Catalogue catalogue({});
        HomePageController home;
        QVERIFY(Catalogue::load());
        QCOMPARE(home.featuredModel()->count(), 0);
        QCOMPARE(home.onlineModel()->count(), 0);
        QCOMPARE(home.newestModel()->count(), 0);
        QCOMPARE(home.popularModel()->count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
