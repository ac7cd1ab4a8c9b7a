#include "apiclient.h"
#include "appsettings.h"
#include "categoriespagecontroller.h"
#include "diagnostics.h"
#include "gameanswers.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "homepagecontroller.h"
#include "localservice.h"
#include "onlinegamespagecontroller.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// A port nothing listens on now, for a service that is down and comes up later on the same
// address.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The real local service on a fixed port, which the test takes down and brings up.
class ServiceOnPort
{
public:
    explicit ServiceOnPort(int port)
        : m_port(port)
    {
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
    }
    ~ServiceOnPort() { stop(); }

    bool start()
    {
        LocalService::Options options;
        options.port = m_port;
        options.console = [](const std::string &) {};
        m_service = std::make_unique<LocalService>(options);
        return m_service->start() == m_port;
    }
    void stop()
    {
        // Idle keep-alive connections would reach a stopped service's closed socket.
        ApiClient::instance()->network()->clearConnectionCache();
        if (m_service) {
            m_service->stop();
            m_service.reset();
        }
    }

private:
    int m_port;
    std::unique_ptr<LocalService> m_service;
};

void waitForLoad(GameService *service)
{
    QCoro::waitFor(service->loadGames());
}

QJsonObject record(int id, const QJsonValue &releaseDate = QJsonValue::Undefined)
{
    QJsonObject game { { u"id"_s, id }, { u"name"_s, u"Game %1"_s.arg(id) }, { u"category"_s, u"action"_s } };
    if (!releaseDate.isUndefined()) {
        game.insert(u"releaseDate"_s, releaseDate);
    }
    return game;
}

ApiResponse answerWith(const QJsonArray &data)
{
    return ApiResponse::fromAnswer(200, QJsonDocument(QJsonObject { { u"success"_s, true }, { u"data"_s, data } }).toJson(QJsonDocument::Compact));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}

class TestCatalogueResilience : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Started with the service down and nothing kept: every screen of games says why and offers
    // "重试", which brings the games once the service is up.
    void serviceDownThenRetry()
    {
        TestEnv env;
        ServiceOnPort service(freePort());
        GameService *games = VelarinApp::instance()->gameService();
        QVERIFY(!games->showingCachedGames());
        HomePageController home;
        CategoriesPageController categories;
        OnlineGamesPageController online;

        waitForLoad(games);
        QVERIFY(games->games().isEmpty());
        QCOMPARE(home.loadError(), u"网络连接失败，请检查网络"_s);
        QCOMPARE(categories.loadError(), home.loadError());
        QCOMPARE(online.loadError(), home.loadError());
        QVERIFY(!games->isOffline());

        QVERIFY(service.start());
        QSignalSpy changed(games, &GameService::changed);
        home.retry();
        QVERIFY(games->isLoading());
        // A second press while the first runs starts nothing more.
        categories.retry();
        QTRY_VERIFY_WITH_TIMEOUT(!games->isLoading(), 10000);
        QCOMPARE(changed.size(), 2);
        QVERIFY(games->games().size() >= 60);
        QVERIFY(home.loadError().isEmpty());
        QVERIFY(online.loadError().isEmpty());
        QVERIFY(!online.isEmpty());
        QVERIFY(QFile::exists(GameService::cacheFilePath()));
    }

    // Started with a kept catalogue and the service down: the games are there before any
    // answer, stay there when the load fails, and the frame is told it is offline.
    void cachedCatalogueWhileServiceDown()
    {
        TestEnv env;
        ServiceOnPort service(freePort());
        QVERIFY(service.start());
        waitForLoad(VelarinApp::instance()->gameService());
        const qsizetype count = VelarinApp::instance()->gameService()->games().size();
        QVERIFY(count >= 60);
        service.stop();

        // The next start.
        VelarinApp::resetInstanceForTesting();
        GameService *games = VelarinApp::instance()->gameService();
        QCOMPARE(games->games().size(), count);
        QVERIFY(games->showingCachedGames());
        QVERIFY(!games->isOffline());
        QVERIFY(!games->featuredGames().isEmpty());
        HomePageController home;
        QCOMPARE(home.newestModel()->count(), HomePageController::NewestRowSize);

        QCoro::Task<> load = games->loadGames();
        // The kept games stay on the screen while the fresh ones are asked for.
        QVERIFY(games->isLoading());
        QVERIFY(!home.isLoading());
        QCoro::waitFor(std::move(load));
        QCOMPARE(games->games().size(), count);
        QVERIFY(games->isOffline());
        QVERIFY(home.loadError().isEmpty());
        QCOMPARE(games->loadError(), u"网络连接失败，请检查网络"_s);

        // The network is back: one load by itself, which ends the offline state.
        QVERIFY(service.start());
        games->onReachabilityChanged(true);
        QVERIFY(games->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!games->isLoading(), 10000);
        QVERIFY(!games->isOffline());
        QVERIFY(!games->showingCachedGames());
        // Reported again with nothing to repair: nothing is asked.
        games->onReachabilityChanged(true);
        QVERIFY(!games->isLoading());
    }

    // One record that cannot be read costs only itself; compact ISO dates read like extended ones.
    void badRecordsAreSkipped()
    {
        TestEnv env;
        Diagnostics::startCapture();
        const GameAnswers::CatalogueRead read = GameAnswers::readCatalogue(answerWith({
            record(1, u"20240307"_s),
            record(2, u"2024-03-07"_s),
            QJsonObject { { u"id"_s, u"3"_s } },
            record(4, u"20240307T101500Z"_s),
            record(5, u"not a date"_s),
            7,
            record(7, u"2024-03-07T10:15:00+08:00"_s),
        }));
        const QStringList lines = Diagnostics::stopCapture();
        QVERIFY(read.games);
        QList<qint64> ids;
        for (const Game &game : *read.games) {
            ids.append(game.id);
        }
        QCOMPARE(ids, (QList<qint64> { 1, 2, 4, 7 }));
        QCOMPARE(read.games->at(0).releaseDate, read.games->at(1).releaseDate);
        QCOMPARE(read.games->at(2).releaseDate, QDateTime(QDate(2024, 3, 7), QTime(10, 15), Qt::UTC));
        QCOMPARE(lines,
            (QStringList {
                u"DEBUG: 跳过无法读取的游戏记录，索引 2"_s, u"DEBUG: 跳过无法读取的游戏记录，索引 4"_s, u"DEBUG: 跳过无法读取的游戏记录，索引 5"_s }));
    }

    // Dates of the basic format that are no dates at all stay unreadable.
    void compactDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("date") << u"20240307"_s << QDateTime(QDate(2024, 3, 7), QTime(0, 0));
        QTest::addRow("minutes, offset") << u"20240307T1015+0800"_s << QDateTime(QDate(2024, 3, 7), QTime(10, 15), Qt::OffsetFromUTC, 8 * 3600);
        QTest::addRow("fraction") << u"20240307T101500.250Z"_s << QDateTime(QDate(2024, 3, 7), QTime(10, 15, 0, 250), Qt::UTC);
        QTest::addRow("month 13") << u"20241307"_s << QDateTime();
        QTest::addRow("30 February") << u"20240230"_s << QDateTime();
        QTest::addRow("offset of 25 hours") << u"20240307T1015+2500"_s << QDateTime();
        QTest::addRow("seven digits") << u"2024037"_s << QDateTime();
    }

    void compactDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<Game> game = Game::fromJson(record(1, text));
        QCOMPARE(game.has_value(), expected.isValid());
        if (game) {
            QCOMPARE(game->releaseDate, expected);
        }
    }

    // 10,000 records of which every other one is malformed: the good half shows, and the
    // console names the first bad ones and counts the rest instead of printing 5,000 lines.
    void halfOfALargeListIsMalformed()
    {
        TestEnv env;
        QJsonArray data;
        for (int i = 0; i < 10000; ++i) {
            data.append(i % 2 == 0 ? QJsonValue(record(i + 1)) : QJsonValue(QJsonObject { { u"id"_s, i + 1 }, { u"rating"_s, u"five"_s } }));
        }
        Diagnostics::startCapture();
        const GameAnswers::CatalogueRead read = GameAnswers::readCatalogue(answerWith(data));
        const QStringList lines = Diagnostics::stopCapture();
        QVERIFY(read.games);
        QCOMPARE(read.games->size(), 5000);
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines.first(), u"DEBUG: 跳过无法读取的游戏记录，索引 1"_s);
        QCOMPARE(lines.last(), u"DEBUG: 另有 4980 条游戏记录无法读取，已跳过"_s);
    }

    // A kept file that this program cannot use is ignored: no games, no crash, and the load
    // that follows decides as if there were none.
    void unusableCacheFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("sparseSize");
        QTest::addRow("truncated")
            << QByteArray(R"({"version":1,"savedAt":"2026-01-01T00:00:00Z","games":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})").chopped(12) << qint64(0);
        QTest::addRow("100 MB") << QByteArray() << qint64(100) * 1024 * 1024;
        QTest::addRow("an array") << QByteArray(R"([{"id":1,"name":"A"}])") << qint64(0);
        QTest::addRow("games is an object") << QByteArray(R"({"games":{"id":1}})") << qint64(0);
        QTest::addRow("another program's settings") << QByteArray(R"({"theme":"dark","games":"many"})") << qint64(0);
        QTest::addRow("binary") << QByteArray::fromRawData("\x00\xff\xfe{", 4) << qint64(0);
        QTest::addRow("empty") << QByteArray() << qint64(0);
    }

    void unusableCacheFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, sparseSize);
        TestEnv env;
        writeFile(GameService::cacheFilePath(), content);
        if (sparseSize > 0) {
            QFile file(GameService::cacheFilePath());
            QVERIFY(file.resize(sparseSize));
        }
        GameService *games = VelarinApp::instance()->gameService();
        QVERIFY(games->games().isEmpty());
        QVERIFY(!games->showingCachedGames());
    }

    // The clock was set back a year after the file was written: its time lies in the future,
    // which changes nothing about what it holds.
    void cacheWrittenInTheFuture()
    {
        TestEnv env;
        const QString future = QDateTime::currentDateTimeUtc().addYears(1).toString(Qt::ISODate);
        const QJsonArray kept { QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"A"_s }, { u"isFeatured"_s, true } },
            QJsonObject { { u"id"_s, 2 }, { u"name"_s, u"B"_s }, { u"releaseDate"_s, future } } };
        writeFile(GameService::cacheFilePath(),
            QJsonDocument(QJsonObject { { u"version"_s, 1 }, { u"savedAt"_s, future }, { u"games"_s, kept } }).toJson(QJsonDocument::Compact));
        GameService *games = VelarinApp::instance()->gameService();
        QCOMPARE(games->games().size(), 2);
        QCOMPARE(games->featuredGames().size(), 1);
        QVERIFY(games->showingCachedGames());
    }
};

QTEST_MAIN(TestCatalogueResilience)
#include "tst_catalogueresilience.moc"
