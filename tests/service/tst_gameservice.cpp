/*
 * Runs GameService against a small HTTP server in the same process, whose answers each test sets
 * route by route, and in one case against the full local service. The server's constructor points
 * the API base at its own port, so a test creates it before the service sends anything. Requests
 * are handled on the server's threads, which share the answers and the request log with the test
 * thread under a mutex. The tests wait for a task with QCoro::waitFor() and then compare lists,
 * error texts, the number of change signals and the requests the server saw.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "listen.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <map>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// Tests fill this in by position, so the order of the fields matters: { 200, body,
// "application/json", 0, true } is an ordinary body that is held back. Adding a field anywhere but
// at the end would shift those values.
struct Answer
{
    int status = 200;
    std::string body;
    std::string type = "application/json";
    // Bytes of a generated body instead of `body` (a huge answer).
    size_t generatedBytes = 0;
    // Held back until release() is called.
    bool held = false;
};

// A catalogue server whose answers each test sets by "METHOD /path" (the query is not part of
// the key). Unknown routes answer 404.
class CatalogueServer
{
public:
    CatalogueServer()
    {
        // One handler serves every route and runs on the server's worker threads, never on the
        // test thread.
        const auto handle = [this](const httplib::Request &request, httplib::Response &response) {
            Answer answer;
            {
                // The lock covers the log and the lookup and nothing more. The answer is copied
                // out, so a request held below does not block answer() or seen(), and keeps its
                // own answer when the test sets a new one for the same route.
                QMutexLocker lock(&m_mutex);
                m_seen.push_back(request);
                const auto it = m_answers.find(request.method + " " + request.path);
                answer = it == m_answers.end() ? Answer { 404, R"({"success":false,"error":"not found"})" } : it->second;
            }
            // Polls every 10 ms. The stopping flag is needed for tests that never call release():
            // without it this loop would not end and the destructor would wait for the thread
            // forever.
            while (answer.held && !m_released && !m_stopping) {
                std::this_thread::sleep_for(10ms);
            }
            response.status = answer.status;
            if (answer.generatedBytes > 0) {
                // Shared ownership, because the server calls the provider after this handler has
                // returned.
                const auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
                response.set_content_provider(answer.generatedBytes, "application/octet-stream", [chunk](size_t, size_t length, httplib::DataSink &sink) {
                    // The server asks again with the remaining length until everything is sent, so
                    // 50 MB go out as 800 pieces of 64 KB without ever being held in memory here.
                    return sink.write(chunk->data(), std::min(length, chunk->size()));
                });
            } else {
                response.set_content(answer.body, answer.type.c_str());
            }
        };
        m_server.Get(".*", handle).Post(".*", handle);
        // The system picks a free port. Binding comes before listening, so the port is known for
        // the API base and connections are accepted from the start.
        const int port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
    }
    ~CatalogueServer()
    {
        // Idle keep-alive connections would hold the server's workers until their time-out.
        ApiClient::instance()->network()->clearConnectionCache();
        // Set before the join so that held requests let go of their threads; the other way round
        // the join could not return.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    // Sets or replaces the answer to a GET below the API base: "/games" is stored as "GET
    // /api/v1/games". It applies to requests that arrive from now on.
    void answer(const std::string &route, Answer answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers["GET /api/v1" + route] = std::move(answer);
    }
    // The same for POST, which the download and play requests use.
    void answerPost(const std::string &route, Answer answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers["POST /api/v1" + route] = std::move(answer);
    }
    // Lets go of the held requests for good: the flag is not reset, so an answer marked as held
    // later on is sent without waiting.
    void release() { m_released = true; }

    // Returns a copy taken under the lock, as a worker may append to the log while the test reads
    // it. The requests are in order of arrival.
    std::vector<httplib::Request> seen()
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    // Guards m_answers and m_seen. The two flags are atomic instead, because the waiting loop
    // reads them without the lock.
    QMutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<httplib::Request> m_seen;
    std::atomic<bool> m_released { false };
    std::atomic<bool> m_stopping { false };
};

// Five games: two featured, three of category action (one written "Action"), "ab" in three of
// them (a description, a name, a tag).
const std::string Catalogue = R"({"success":true,"data":[
    {"id":1,"name":"Alpha Blade","description":"ab fights","category":"action","is_featured":true},
    {"id":2,"name":"Dragon Abyss","description":"","category":"Action","tags":["dark"]},
    {"id":3,"name":"Puzzle Box","description":"boxes","category":"puzzle","tags":["Cabin"]},
    {"id":4,"name":"Racer","description":"fast","category":"racing","isFeatured":true},
    {"id":5,"name":"Quiet","description":"calm","category":"action"}]})";

// Keeps the order of the list, so the comparisons check the order of the games as well as which
// ones are there.
QList<qint64> ids(const QList<Game> &games)
{
    QList<qint64> list;
    for (const Game &game : games) {
        list.append(game.id);
    }
    return list;
}

// Builds an answer whose records have an id and nothing else: { 3, 4 } gives a data list of
// {"id":3},{"id":4}. Having no name or category, they could not pass a local filter, which shows
// that a list came from the server.
std::string listOf(std::initializer_list<int> gameIds)
{
    std::string body = R"({"success":true,"data":[)";
    for (const int id : gameIds) {
        // The comma is left out just after the opening bracket, that is, before the first record.
        body += (body.back() == '[' ? "" : ",") + std::string(R"({"id":)") + std::to_string(id) + "}";
    }
    return body + "]}";
}

// The good answer stays set for "/games" afterwards, so a test that wants a failing reload must
// replace it after this call.
void loadCatalogue(CatalogueServer &server, GameService &service)
{
    server.answer("/games", { 200, Catalogue });
    // Runs an event loop until the task ends, so the reply can be handled on this thread.
    QCoro::waitFor(service.loadGames());
    QCOMPARE(service.games().size(), 5);
}
}

// Lets an Answer be stored in a QVariant, as the test data columns do. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Answer)

class TestGameService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadGames()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        QSignalSpy changed(&service, &GameService::changed);
        QList<bool> loadingAtEachChange;
        // The spy counts the signals but not the state behind them, so this notes whether the
        // service was loading at the moment of each one.
        connect(&service, &GameService::changed, this, [&] {
            loadingAtEachChange.append(service.isLoading());
        });

        loadCatalogue(server, service);
        // One change when the load begins and one when it ends, by which time the flag is already
        // cleared.
        QCOMPARE(loadingAtEachChange, (QList<bool> { true, false }));
        QCOMPARE(ids(service.games()), (QList<qint64> { 1, 2, 3, 4, 5 }));
        // Game 1 is marked with is_featured and game 4 with isFeatured; both spellings count.
        QCOMPARE(ids(service.featuredGames()), (QList<qint64> { 1, 4 }));
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 1, 2, 3, 4, 5 }));
        QCOMPARE(service.gamesModel()->count(), 5);
        QCOMPARE(service.featuredGamesModel()->count(), 2);
        QCOMPARE(service.filteredGamesModel()->count(), 5);
    }

    // A failed load leaves an empty catalogue and says why; after a good load in this run the
    // failure shows that catalogue again, marked offline. Nothing crashes.
    void failedLoadEmptiesTheCatalogue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("generatedMegabytes");

        QTest::addRow("404") << 404 << QByteArray(R"({"success":false})") << 0;
        // The body would be a valid catalogue, so the status alone must make the load fail.
        QTest::addRow("500") << 500 << QByteArray(R"({"success":true,"data":[]})") << 0;
        // The word "true" as text is not the JSON value true.
        QTest::addRow("success not true") << 200 << QByteArray(R"({"success":"true","data":[]})") << 0;
        QTest::addRow("data missing") << 200 << QByteArray(R"({"success":true})") << 0;
        QTest::addRow("data is an object") << 200 << QByteArray(R"({"success":true,"data":{"id":1}})") << 0;
        QTest::addRow("answer is an array") << 200 << QByteArray(R"([{"id":1}])") << 0;
        // The length is given because the text begins with a zero byte, which would otherwise end
        // it at once.
        QTest::addRow("garbage") << 200 << QByteArray::fromRawData("\x00\xff<html>{{{\"success\":", 21) << 0;
        // Qt's JSON parser refuses nesting this deep with an error, so the answer counts as
        // unreadable.
        QTest::addRow("nested 10000 levels") << 200 << QByteArray(R"({"success":true,"data":)") + QByteArray(10000, '[') + QByteArray(10000, ']') + "}" << 0;
        // The body is left empty here; the server generates the bytes from the last column.
        QTest::addRow("50 MB body") << 200 << QByteArray() << 50;
    }

    void failedLoadEmptiesTheCatalogue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, generatedMegabytes);

        TestEnv env;
        CatalogueServer server;
        server.answer("/games", { status, body.toStdString(), "application/json", size_t(generatedMegabytes) * 1024 * 1024 });
        {
            // A service that has had no good load yet, kept in its own block so that it is gone
            // before the second one is created.
            GameService service;
            QSignalSpy changed(&service, &GameService::changed);
            QCoro::waitFor(service.loadGames());
            QCOMPARE(changed.size(), 2);
            QVERIFY(!service.isLoading());
            QVERIFY(service.games().isEmpty());
            QVERIFY(service.featuredGames().isEmpty());
            QVERIFY(service.filteredGames().isEmpty());
            QCOMPARE(service.gamesModel()->count(), 0);
            QVERIFY(!service.loadError().isEmpty());
            // With nothing to show, the reason for the failure is also the error of the catalogue
            // as a whole.
            QCOMPARE(service.catalogueError(), service.loadError());
            QVERIFY(!service.isOffline());
        }

        GameService service;
        loadCatalogue(server, service);
        QVERIFY(service.loadError().isEmpty());
        // loadCatalogue() has put the good answer in place, so the failing one must be set again.
        server.answer("/games", { status, body.toStdString(), "application/json", size_t(generatedMegabytes) * 1024 * 1024 });
        QCoro::waitFor(service.loadGames());
        QCOMPARE(ids(service.games()), (QList<qint64> { 1, 2, 3, 4, 5 }));
        QCOMPARE(ids(service.featuredGames()), (QList<qint64> { 1, 4 }));
        QVERIFY(service.isOffline());
        // There is a catalogue to show, so this error is empty; the reason for the failed reload
        // remains in loadError(), as loadTimesOut() checks.
        QVERIFY(service.catalogueError().isEmpty());
    }

    // An unreadable record is left out; the rest of the list is the catalogue.
    void unreadableRecordsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("body");
        // In each row the middle record is the bad one, so 1 and 3 remaining proves that reading
        // goes on after it. An id given as text is not converted.
        QTest::addRow("id as text") << QByteArray(R"({"success":true,"data":[{"id":1},{"id":"2"},{"id":3}]})");
        QTest::addRow("a game that is no object") << QByteArray(R"({"success":true,"data":[{"id":1},7,{"id":3}]})");
        QTest::addRow("a date that is none") << QByteArray(R"({"success":true,"data":[{"id":1},{"id":2,"created_at":"yesterday"},{"id":3}]})");
    }

    void unreadableRecordsAreSkipped()
    {
        QFETCH(QByteArray, body);
        TestEnv env;
        CatalogueServer server;
        server.answer("/games", { 200, body.toStdString() });
        GameService service;
        QCoro::waitFor(service.loadGames());
        QCOMPARE(ids(service.games()), (QList<qint64> { 1, 3 }));
        // Leaving a record out is not a failed load.
        QVERIFY(service.loadError().isEmpty());
    }

    void loadTimesOut()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        // Nothing releases this answer during the test, so the time-out is what ends the load. The
        // server's destructor frees the waiting request.
        server.answer("/games", { 200, Catalogue, "application/json", 0, true });
        // Shortened after the good load, so that load still had the normal limit.
        service.setCatalogueTimeout(300ms);
        QCoro::waitFor(service.loadGames());
        // The catalogue of the good load stays, marked offline, with the time-out as reason.
        QCOMPARE(service.games().size(), 5);
        QVERIFY(service.isOffline());
        QCOMPARE(service.loadError(), u"连接服务器超时，请检查网络"_s);
        QVERIFY(!service.isLoading());
    }

    // The server's list is shown as it came, without the other active filter.
    void serverAnswersReplaceTheFilteredList()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        server.answer("/games/search", { 200, listOf({ 3, 4 }) });
        // Game 5 is in category action and not among the search results 3 and 4, so neither a
        // local filter nor a combination of the two could produce this answer.
        server.answer("/games/category/puzzle", { 200, listOf({ 5 }) });

        QSignalSpy changed(&service, &GameService::changed);
        QCoro::waitFor(service.searchGames(u"ABC"_s));
        QCOMPARE(changed.size(), 2);
        // The query is kept in lower case for matching, while the server receives it as it was
        // typed.
        QCOMPARE(service.searchQuery(), u"abc"_s);
        const std::vector<httplib::Request> seen = server.seen();
        QCOMPARE(seen.back().get_param_value("q"), "ABC");
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 3, 4 }));

        QCoro::waitFor(service.filterByCategory(u"puzzle"_s));
        QCOMPARE(service.selectedCategory(), u"puzzle"_s);
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 5 }));
        QCOMPARE(service.filteredGamesModel()->count(), 1);

        changed.clear();
        service.clearFilters();
        // One signal where a request gives two: clearing works on the loaded games and is done
        // when the call returns.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(service.searchQuery(), QString());
        QCOMPARE(service.selectedCategory(), QString());
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 1, 2, 3, 4, 5 }));
    }

    // When the server cannot answer, the loaded games are filtered by both the active search
    // text and the category, ignoring letter case.
    void failedRequestsFilterLocally_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<Answer>("failure");
        QTest::addColumn<QList<qint64>>("expected");

        // "ab" is found in game 1 (description), 2 (Abyss) and 3 (the tag Cabin); action covers 1,
        // 2 and 5. Both together leave 1 and 2.
        QTest::addRow("category with search ab, 500") << u"AB"_s << u"action"_s << Answer { 500, R"({"success":true,"data":[]})" } << QList<qint64> { 1, 2 };
        QTest::addRow("category with search ab, not JSON") << u"ab"_s << u"action"_s << Answer { 200, "<html>" } << QList<qint64> { 1, 2 };
        QTest::addRow("category with search ab, success false")
            << u"ab"_s << u"action"_s << Answer { 200, R"({"success":false,"data":[]})" } << QList<qint64> { 1, 2 };
        // "cab" occurs in the tag Cabin and nowhere else.
        QTest::addRow("search by tag, no category") << u"cab"_s << QString() << Answer { 404, "{}" } << QList<qint64> { 3 };
        // Game 2 is written "Action" and the filter "ACTION", yet 1, 2 and 5 are all found.
        QTest::addRow("category alone, upper-case record") << QString() << u"ACTION"_s << Answer { 500, "{}" } << QList<qint64> { 1, 2, 5 };
        QTest::addRow("category with no games") << QString() << u"legend"_s << Answer { 500, "{}" } << QList<qint64> {};
    }

    void failedRequestsFilterLocally()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(Answer, failure);
        QFETCH(QList<qint64>, expected);

        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        // Both routes fail alike, so the search has already been answered locally when the
        // category is applied to it.
        server.answer("/games/search", failure);
        server.answer("/games/category/" + category.toStdString(), failure);

        if (!search.isEmpty()) {
            QCoro::waitFor(service.searchGames(search));
        }
        if (!category.isEmpty()) {
            QCoro::waitFor(service.filterByCategory(category));
        }
        QCOMPARE(ids(service.filteredGames()), expected);
    }

    // An active filter with no hits lists nothing, not the whole catalogue.
    void categoryWithoutGamesIsEmpty()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        // A success with an empty list, which must be told apart from a failure: the service has
        // to accept it and not fall back to the loaded games.
        server.answer("/games/category/legend", { 200, R"({"success":true,"data":[]})" });

        QCoro::waitFor(service.filterByCategory(u"legend"_s));
        QVERIFY(service.filteredGames().isEmpty());
        QCOMPARE(service.filteredGamesModel()->count(), 0);

        QSignalSpy changed(&service, &GameService::changed);
        QCoro::waitFor(service.filterByCategory(QString()));
        // An empty category removes the filter without a request, hence the single signal.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(service.filteredGames().size(), 5);
    }

    // Typing "a" then "ab": the answer to "a" arrives last and must not replace the answer to
    // "ab"; the service stays busy until both have ended.
    void staleAnswersAreDropped()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        server.answer("/games/search", { 200, listOf({ 1, 2, 3 }), "application/json", 0, true });

        QCoro::Task<> first = service.searchGames(u"a"_s);
        // The catalogue request is the first and the search for "a" the second. Waiting for it
        // makes sure the server has copied the held answer before the next line replaces it.
        QTRY_COMPARE(server.seen().size(), size_t(2));
        server.answer("/games/search", { 200, listOf({ 2 }) });
        QCoro::waitFor(service.searchGames(u"ab"_s));
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 2 }));
        // The later search is finished, but the first is still held at the server.
        QVERIFY(service.isLoading());

        server.release();
        QCoro::waitFor(first);
        QCOMPARE(ids(service.filteredGames()), (QList<qint64> { 2 }));
        QVERIFY(!service.isLoading());

        // A filter answer that arrives after clearFilters() does not bring the filter back.
        server.answer("/games/category/racing", { 200, listOf({ 4 }), "application/json", 0, true });
        QCoro::Task<> pending = service.filterByCategory(u"racing"_s);
        // Called before the event loop runs again, so the answer cannot have been handled yet.
        service.clearFilters();
        QCoro::waitFor(pending);
        QCOMPARE(service.filteredGames().size(), 5);
    }

    void getGameById()
    {
        TestEnv env;
        CatalogueServer server;
        GameService service;
        loadCatalogue(server, service);
        server.answer("/games/42", { 200, R"({"success":true,"data":{"id":42,"name":"远方"}})" });
        // The id is text, so this single record is unreadable and the result is empty. Game 44 has
        // no answer set and gets the server's 404.
        server.answer("/games/43", { 200, R"({"success":true,"data":{"id":"43"}})" });

        const size_t requestsBefore = server.seen().size();
        std::optional<Game> game = QCoro::waitFor(service.getGameById(3));
        QVERIFY(game);
        QCOMPARE(game->name, u"Puzzle Box"_s);
        // Game 3 is in the loaded catalogue, so it is returned without asking the server.
        QCOMPARE(server.seen().size(), requestsBefore);

        game = QCoro::waitFor(service.getGameById(42));
        QVERIFY(game);
        QCOMPARE(game->name, u"远方"_s);
        QVERIFY(!QCoro::waitFor(service.getGameById(43)));
        QVERIFY(!QCoro::waitFor(service.getGameById(44)));
    }

    void accessRequests_data()
    {
        QTest::addColumn<bool>("play");
        // Invalid differs from an empty text, which is a stored token and is sent; see
        // emptyTokenIsSent().
        QTest::addColumn<QVariant>("token"); // invalid: signed out
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap notSignedIn { { u"success"_s, false }, { u"error"_s, u"用户未登录"_s }, { u"code"_s, u"LOGIN_REQUIRED"_s },
            { u"message"_s, u"请登录后再进行游戏"_s } };
        const QVariantMap networkError { { u"success"_s, false }, { u"error"_s, u"网络错误"_s }, { u"message"_s, u"网络连接失败，请检查网络"_s } };
        const QVariant token(u"tok"_s);

        // The default Answer is a placeholder, since no request is expected to reach the server.
        QTest::addRow("signed out sends nothing") << false << QVariant() << Answer {} << notSignedIn;
        QTest::addRow("download granted") << false << token << Answer { 200, R"({"success":true,"downloadUrl":"https:\/\/d/x.exe","message":"ok"})" }
                                          << QVariantMap { { u"success"_s, true }, { u"downloadUrl"_s, u"https://d/x.exe"_s }, { u"message"_s, u"ok"_s } };
        QTest::addRow("play granted") << true << token << Answer { 200, R"({"success":true,"onlineGameUrl":"https:\/\/p/","message":"go"})" }
                                      << QVariantMap { { u"success"_s, true }, { u"onlineGameUrl"_s, u"https://p/"_s }, { u"message"_s, u"go"_s } };
        // The server's own error text is dropped: a rejected token gives the same result as being
        // signed out.
        QTest::addRow("401") << false << token << Answer { 401, R"({"error":"expired"})" } << notSignedIn;
        QTest::addRow("403 with code") << false << token
                                       << Answer { 403, R"({"error":"需要实名认证","code":"REAL_NAME_REQUIRED","message":"请先完成实名认证"})" }
                                       << QVariantMap { { u"success"_s, false }, { u"error"_s, u"需要实名认证"_s }, { u"code"_s, u"REAL_NAME_REQUIRED"_s },
                                              { u"message"_s, u"请先完成实名认证"_s } };
        // The error text doubles as the message, and the code falls back to ACCESS_DENIED.
        QTest::addRow("403 with only an error") << false << token << Answer { 403, R"({"error":"未成年"})" }
                                                << QVariantMap { { u"success"_s, false }, { u"error"_s, u"未成年"_s }, { u"code"_s, u"ACCESS_DENIED"_s },
                                                       { u"message"_s, u"未成年"_s } };
        // With neither text nor code in the answer, all three are filled in, and the message
        // depends on whether the game was to be played or downloaded.
        QTest::addRow("403 empty, play") << true << token << Answer { 403, "{}" }
                                         << QVariantMap { { u"success"_s, false }, { u"error"_s, u"访问被拒绝"_s }, { u"code"_s, u"ACCESS_DENIED"_s },
                                                { u"message"_s, u"无法试玩游戏"_s } };
        QTest::addRow("200 without success") << false << token << Answer { 200, R"({"success":false})" }
                                             << QVariantMap { { u"success"_s, false }, { u"error"_s, u"下载失败"_s }, { u"message"_s, u"下载失败，请重试"_s } };
        // The server's error is kept while the message is the general one for playing. Outside 401
        // and 403 no code is added.
        QTest::addRow("500 with an error, play") << true << token << Answer { 500, R"({"error":"boom"})" }
                                                 << QVariantMap { { u"success"_s, false }, { u"error"_s, u"boom"_s }, { u"message"_s, u"试玩失败，请重试"_s } };
        QTest::addRow("500 not JSON") << false << token << Answer { 500, "Internal Server Error", "text/plain" } << networkError;
    }

    void accessRequests()
    {
        QFETCH(bool, play);
        QFETCH(QVariant, token);
        QFETCH(Answer, answer);
        QFETCH(QVariantMap, expected);

        TestEnv env;
        if (token.isValid()) {
            SessionStore::instance()->setToken(token.toString());
        }
        CatalogueServer server;
        // Game 9 is in no loaded catalogue; access is requested by id alone.
        server.answerPost(play ? "/games/9/play" : "/games/9/download", answer);
        GameService service;
        QSignalSpy changed(&service, &GameService::changed);

        const QVariantMap result = QCoro::waitFor(play ? service.playOnlineGame(9) : service.downloadGame(9));
        QCOMPARE(result, expected);
        // Access requests leave the lists alone, so views bound to the service are not refreshed.
        QCOMPARE(changed.size(), 0);
        // Exactly one request when a token is stored, so a failure is not retried, and none when
        // signed out.
        QCOMPARE(server.seen().size(), size_t(token.isValid() ? 1 : 0));
    }

    // The real catalogue reads whole, and the service's rules hold against it.
    void againstTheLocalService()
    {
        TestEnv env;
        env.startService();
        GameService service;

        QCoro::waitFor(service.loadGames());
        QVERIFY(service.games().size() >= 60);
        QVERIFY(!service.featuredGames().isEmpty());
        QCOMPARE(service.filteredGames().size(), service.games().size());

        QCoro::waitFor(service.filterByCategory(u"education"_s));
        // The local catalogue has no education games, while the next category has some, so the
        // empty list is the filter's doing.
        QVERIFY(service.filteredGames().isEmpty());
        QCoro::waitFor(service.filterByCategory(u"rpg"_s));
        QVERIFY(!service.filteredGames().isEmpty());

        QCoro::waitFor(service.searchGames(u"ZZZ-NO-SUCH-GAME"_s));
        QCOMPARE(service.searchQuery(), u"zzz-no-such-game"_s);
        QVERIFY(service.filteredGames().isEmpty());

        const qint64 id = service.games().first().id;
        // No token is stored yet, so this result is made without a request. After the next line
        // the token exists but is empty, and the refusal has the same code.
        QCOMPARE(QCoro::waitFor(service.downloadGame(id)).value(u"code"_s), QVariant(u"LOGIN_REQUIRED"_s));
        SessionStore::instance()->setToken(QString());
        QCOMPARE(QCoro::waitFor(service.downloadGame(id)).value(u"code"_s), QVariant(u"LOGIN_REQUIRED"_s));
        // Closes idle connections before the environment, and the service with it, goes away at
        // the end of the function.
        ApiClient::instance()->network()->clearConnectionCache();
    }

    // The stored empty token is sent as it is ("Bearer " on the wire; the header parser here
    // trims the blank), never replaced by a not-signed-in result.
    void emptyTokenIsSent()
    {
        TestEnv env;
        SessionStore::instance()->setToken(QString());
        CatalogueServer server;
        server.answerPost("/games/9/download", { 401, "{}" });
        GameService service;
        QCOMPARE(QCoro::waitFor(service.downloadGame(9)).value(u"code"_s), QVariant(u"LOGIN_REQUIRED"_s));
        const std::vector<httplib::Request> seen = server.seen();
        // The code above would be the same without a request; the log is what shows that one was
        // sent.
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].get_header_value("Authorization"), "Bearer");
    }
};

// A core application without a GUI is enough here: the service needs an event loop and the
// network, not a window or clipboard.
QTEST_GUILESS_MAIN(TestGameService)
#include "tst_gameservice.moc"
