/*
 * Checks ApiClient against servers on the loopback address: what it sends, how it classes answers,
 * its size and time limits, redirects and TLS. A test usually points the API base at its server,
 * runs a call to its end with QCoro::waitFor, then looks at the ApiResponse and at what the server
 * recorded. TinyServer answers from other threads, so its records are locked; RawServer lives in
 * the test's thread and answers while waitFor runs the event loop. The client is one shared
 * instance, so changed limits and cached connections are cleared away between tests.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "httpsservice.h"
#include "listen.h"
#include "localservice.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// What a test server saw of one request.
struct Seen
{
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    // Query parameters as httplib decoded them, so they can be compared with the text before
    // encoding.
    httplib::Params params;
    httplib::MultipartFormDataMap files;
};

// A server on a free loopback port whose routes each test writes itself: the special answers
// (stalls, huge bodies, redirects) that a real service does not give on purpose.
class TinyServer
{
public:
    // Takes ownership of the server. Another kind of httplib server can be handed in; the scheme
    // given to start() then has to match it.
    explicit TinyServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server))
    {
    }
    // Shuts down in a fixed order: cached client connections go first, then stalled handlers are
    // told to leave, then the server stops and the thread is joined. After the join the listening
    // thread can no longer touch the members that are about to be destroyed.
    ~TinyServer()
    {
        // The client's idle keep-alive connections would hold the server's workers until their
        // own time-out.
        ApiClient::instance()->network()->clearConnectionCache();
        // Set before stop(), so that a handler inside stall() leaves at its next look, about 20 ms
        // later. Otherwise the 20 second stall of the silent route would hold up the end of its
        // test.
        m_stopping = true;
        m_server->stop();
        // A server that was never started has no thread to join.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Tests add their routes before start(), since afterwards the server's threads read the route
    // table.
    httplib::Server &routes() { return *m_server; }

    // Binds first, so the port is known before the thread begins to listen, and returns the base
    // address for AppSettings. The base ends in /api/v1, so a client call to /x needs a route
    // written as /api/v1/x. The scheme goes into the address alone and does not change the server.
    QString start(const QString &scheme = u"http"_s)
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(*m_server);
        return u"%1://127.0.0.1:%2/api/v1"_s.arg(scheme).arg(m_port);
    }

    // Records a request; handlers call it first.
    void record(const httplib::Request &request)
    {
        // Handlers run on the server's worker threads while the test reads from its own.
        QMutexLocker lock(&m_mutex);
        m_seen.push_back({ request.method, request.path, request.headers, request.body, request.params, request.files });
    }
    std::vector<Seen> seen()
    {
        // The copy is made under the lock, so the caller can examine it while later requests are
        // still being recorded.
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

    // Waits in a handler for up to the given time, or until the server is being stopped.
    void stall(std::chrono::milliseconds time) const
    {
        // Measured on the steady clock, which changes of the system time do not move. The short
        // sleeps bound how late a stop is noticed.
        const auto end = std::chrono::steady_clock::now() + time;
        while (!m_stopping && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
    }
    [[nodiscard]] bool stopping() const { return m_stopping; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    // Written by the test's thread and read by handlers on other threads without the mutex, hence
    // atomic.
    std::atomic<bool> m_stopping { false };
    QMutex m_mutex;
    std::vector<Seen> m_seen;
};

// Keeps each request's bytes exactly as they arrived (a parser would trim "Bearer " to
// "Bearer") and answers {"success":true}.
class RawServer : public QObject
{
public:
    // Listens on a free port at once, so base() is usable right after construction. The slots run
    // in the thread that created the object, which is why requests() needs no lock.
    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    read(socket);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    [[nodiscard]] QString base() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_server.serverPort()); }
    [[nodiscard]] const QList<QByteArray> &requests() const { return m_requests; }

    // The value of a header line of the first request, byte for byte; none when absent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const
    {
        const QByteArray head = m_requests.value(0);
        for (const QByteArray &line : head.left(head.indexOf("\r\n\r\n")).split('\n')) {
            // Removes the carriage return and nothing else. A trailing blank belongs to the value:
            // "Authorization: Bearer " must come back as "Bearer " with its blank.
            const QByteArray trimmedEnd = line.endsWith('\r') ? line.chopped(1) : line;
            if (trimmedEnd.toLower().startsWith(name.toLower() + ": ")) {
                // Skips the name, the colon and one blank: for Authorization that is 13 + 2 = 15
                // characters. The name was compared in lower case, but the value is cut from the
                // untouched line.
                return trimmedEnd.mid(name.size() + 2);
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] QByteArray body() const
    {
        const QByteArray request = m_requests.value(0);
        // The blank line that ends the headers is four bytes long; what follows is the body, empty
        // if nothing was sent.
        return request.mid(request.indexOf("\r\n\r\n") + 4);
    }

private:
    // Gathers a request that may arrive in several pieces. It returns without answering until the
    // headers and the declared body are complete, and the next readyRead continues from the stored
    // buffer.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // Stays 0 when no Content-Length line is found, so such a request is complete at the end
        // of its headers.
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                // The header name with its colon has 15 characters; trimming removes the blank
                // before the number and the carriage return after it.
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // With the headers ending at byte 100 and a declared length of 20, the request is complete
        // at 124 bytes, the four bytes of the blank line included.
        if (buffer.size() < end + 4 + length) {
            return;
        }
        // Stored before the entry is removed, because buffer is a reference into the hash and is
        // invalid after remove().
        m_requests.append(buffer);
        m_buffers.remove(socket);
        // The body {"success":true} is exactly 16 bytes, as declared. A different count would
        // leave the client waiting or cut the JSON.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\nConnection: close\r\n\r\n{\"success\":true}");
        // Closes after the pending bytes are written; the disconnected signal then deletes the
        // socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
};

// Restores the client's limits when a test case that shortened them ends.
struct LimitsGuard
{
    // Runs on leaving the test function, also when a failed check returns early, so a limit of 300
    // ms cannot carry over to later tests through the shared client.
    ~LimitsGuard() { ApiClient::instance()->resetLimits(); }
};

// Selects which ApiClient method headers() calls.
enum class Call { Get, Post, PostEmpty, Multipart };
// Missing and Empty are different cases: with Missing no token is stored, with Empty an empty text
// is stored and still counts as a token.
enum class Token { Missing, Empty, Stored };
}

// Qt Test needs the types registered to carry them in data columns and QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Token)
Q_DECLARE_METATYPE(AuthMode)

class TestApiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headers_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<AuthMode>("auth");
        QTest::addColumn<Token>("token");
        QTest::addColumn<QByteArray>("authorization"); // null: no header
        QTest::addColumn<QByteArray>("contentType");

        // Expected for the GET rows and the empty POST as well, although these send no body.
        const QByteArray json = "application/json";
        QTest::addRow("if signed in, signed out") << Call::Get << AuthMode::IfSignedIn << Token::Missing << QByteArray() << json;
        QTest::addRow("if signed in, signed in") << Call::Get << AuthMode::IfSignedIn << Token::Stored << QByteArray("Bearer tok-123") << json;
        QTest::addRow("no token asked for") << Call::Get << AuthMode::None << Token::Stored << QByteArray() << json;
        QTest::addRow("empty stored token is sent as it is") << Call::PostEmpty << AuthMode::Required << Token::Empty << QByteArray("Bearer ") << json;
        QTest::addRow("JSON body of texts") << Call::Post << AuthMode::None << Token::Stored << QByteArray() << json;
        // Just the beginning is compared, because the boundary that follows is the client's own
        // choice.
        QTest::addRow("multipart sets its own type") << Call::Multipart << AuthMode::Required << Token::Stored << QByteArray("Bearer tok-123")
                                                     << QByteArray("multipart/form-data; boundary=");
    }

    void headers()
    {
        QFETCH(Call, call);
        QFETCH(AuthMode, auth);
        QFETCH(Token, token);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, contentType);

        TestEnv env;
        // With Token::Missing the session store is left alone, which differs from storing an empty
        // text.
        if (token != Token::Missing) {
            SessionStore::instance()->setToken(token == Token::Empty ? QString() : u"tok-123"_s);
        }
        RawServer server;
        AppSettings::setApiBaseForTesting(server.base());

        ApiClient *api = ApiClient::instance();
        ApiResponse response;
        switch (call) {
        case Call::Get:
            // Runs the event loop until the call has finished. RawServer depends on this loop,
            // since it answers in the same thread.
            response = QCoro::waitFor(api->get(u"/x"_s, auth));
            break;
        case Call::Post:
            response = QCoro::waitFor(api->post(u"/x"_s, QJsonObject { { u"phone"_s, u"13800000000"_s }, { u"type"_s, u"登录"_s } }, auth));
            break;
        case Call::PostEmpty:
            response = QCoro::waitFor(api->postEmpty(u"/x"_s, auth));
            break;
        case Call::Multipart:
            response = QCoro::waitFor(api->putMultipart(u"/x"_s, { u"avatar"_s, u"a.png"_s, "image/jpeg", "jpeg" }, auth));
            break;
        }
        QVERIFY2(response.isOk(), qPrintable(response.errorText));

        // header() and body() read the first request, so there must be exactly one for the checks
        // to speak of this call.
        QCOMPARE(server.requests().size(), 1);
        const std::optional<QByteArray> sentAuthorization = server.header("Authorization");
        // A null expectation means the header must be absent. The "Bearer " of an empty token is
        // not null, so there the header must be present.
        QCOMPARE(sentAuthorization.has_value(), !authorization.isNull());
        if (sentAuthorization) {
            QCOMPARE(*sentAuthorization, authorization);
        }
        QVERIFY(server.header("Content-Type").value_or(QByteArray()).startsWith(contentType));
        if (call == Call::Post) {
            // Compared as parsed objects, so key order and spacing in the sent text do not matter.
            QCOMPARE(QJsonDocument::fromJson(server.body()).object(), (QJsonObject { { u"phone"_s, u"13800000000"_s }, { u"type"_s, u"登录"_s } }));
        } else if (call == Call::PostEmpty) {
            QVERIFY(server.requests().first().startsWith("POST "));
            QVERIFY(server.body().isEmpty());
        }
    }

    // The upload as a form parser reads it: one file part named as given, any bytes inside, and
    // a file name that cannot break out of its header.
    void multipartUpload()
    {
        TestEnv env;
        SessionStore::instance()->setToken(u"tok"_s);
        TinyServer server;
        server.routes().Put("/api/v1/users/me/avatar", [&server](const httplib::Request &request, httplib::Response &response) {
            server.record(request);
            response.set_content(R"({"success":true})", "application/json");
        });
        AppSettings::setApiBaseForTesting(server.start());

        // The length is given because the zero byte would otherwise end the content after three
        // bytes. The line break followed by dashes resembles the start of a boundary line and must
        // pass as plain content.
        const QByteArray content("\xff\xd8\xff\x00jpeg\r\n--lumora-\r\n", 19);
        const ApiResponse response
            = QCoro::waitFor(ApiClient::instance()->putMultipart(u"/users/me/avatar"_s, { u"avatar"_s, u"my \"face\"\r\n.png"_s, "image/jpeg", content }));
        QVERIFY2(response.isOk(), qPrintable(response.errorText));

        const std::vector<Seen> seen = server.seen();
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].method, "PUT");
        QCOMPARE(seen[0].files.size(), size_t(1));
        const httplib::MultipartFormData &file = seen[0].files.begin()->second;
        QCOMPARE(file.name, "avatar");
        // A quote becomes %22, a carriage return %0D and a line feed %0A. Sent raw, the quote
        // would end the file name and the line break would end the header line.
        QCOMPARE(file.filename, "my %22face%22%0D%0A.png");
        QCOMPARE(file.content_type, "image/jpeg");
        QCOMPARE(QByteArray::fromStdString(file.content), content);
    }

    // Only 200 with JSON succeeds; an answer that is not JSON fails like no answer at all.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // Separate from ok because there are three outcomes: success, a readable refusal such as
        // 404 with JSON, and an answer that cannot be used. A 201 with JSON falls in the middle
        // group.
        QTest::addColumn<bool>("failedLikeNetwork");

        QTest::addRow("200 object") << 200 << QByteArray(R"({"success":true,"data":[]})") << true << false;
        QTest::addRow("200 array") << 200 << QByteArray("[1,2]") << true << false;
        QTest::addRow("201 is not success") << 201 << QByteArray(R"({"success":true})") << false << false;
        QTest::addRow("404 with JSON") << 404 << QByteArray(R"({"error":"无"})") << false << false;
        QTest::addRow("500 with an HTML page") << 500 << QByteArray("<html>oops</html>") << false << true;
        QTest::addRow("200 with an empty body") << 200 << QByteArray() << false << true;
        // A bare number is valid JSON, but the client accepts just an object or an array at the
        // top.
        QTest::addRow("200 with a bare number") << 200 << QByteArray("42") << false << true;
        // Properly closed, so it is the depth alone that makes the parser give up.
        QTest::addRow("200 nested 10000 levels") << 200 << QByteArray(10000, '[') + QByteArray(10000, ']') << false << true;
        QTest::addRow("200 cut JSON") << 200 << QByteArray(R"({"success":tr)") << false << true;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, failedLikeNetwork);

        TestEnv env;
        TinyServer server;
        server.routes().Get("/api/v1/x", [&](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_content(body.toStdString(), "application/json");
        });
        AppSettings::setApiBaseForTesting(server.start());

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(u"/x"_s));
        QCOMPARE(response.isOk(), ok);
        QCOMPARE(response.failedLikeNetwork(), failedLikeNetwork);
        // An answer did arrive, so this flag stays false even in the rows where
        // failedLikeNetwork() is true; the two must not be treated as one.
        QVERIFY(!response.networkError);
        QCOMPARE(response.status, status);
        // The bytes are kept for failed answers too, including those that do not parse.
        QCOMPARE(response.body, body);
    }

    void refusedConnectionIsANetworkError()
    {
        TestEnv env;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Read while the server is listening, since a closed QTcpServer no longer reports its
        // port. After close() nothing accepts on that port, so the connection is refused.
        const quint16 port = closed.serverPort();
        closed.close();
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(u"/games"_s));
        QVERIFY(response.networkError);
        QVERIFY(response.failedLikeNetwork());
        // No HTTP answer was received, so there is no status to report.
        QCOMPARE(response.status, 0);
        QVERIFY(!response.errorText.isEmpty());
    }

    // A body beyond the limit is refused while it arrives, with or without a declared length.
    void oversizedAnswers_data()
    {
        QTest::addColumn<bool>("declaredLength");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("megabytes");
        QTest::addRow("with Content-Length") << true << QByteArray("application/octet-stream") << 50;
        QTest::addRow("chunked, no length") << false << QByteArray("application/octet-stream") << 50;
        // httplib compresses JSON: the blanks arrive as a few kilobytes (compressing more only
        // makes the test slower).
        QTest::addRow("compressed, chunked") << false << QByteArray("application/json") << 20;
    }

    void oversizedAnswers()
    {
        QFETCH(bool, declaredLength);
        QFETCH(QByteArray, type);
        QFETCH(int, megabytes);

        TestEnv env;
        TinyServer server;
        // Widened to size_t before multiplying; 50 megabytes are 52,428,800 bytes.
        const size_t size = size_t(megabytes) * 1024 * 1024;
        server.routes().Get("/api/v1/big", [&](const httplib::Request &, httplib::Response &response) {
            // Shared with the content provider, which httplib calls after this handler has
            // returned. A plain local string would be gone by then.
            const auto chunk = std::make_shared<std::string>(64 * 1024, ' ');
            if (declaredLength) {
                response.set_content_provider(size, type.constData(), [chunk](size_t, size_t length, httplib::DataSink &sink) {
                    // The last piece may be shorter than 64 KiB; writing more than length would
                    // exceed the declared size.
                    return sink.write(chunk->data(), std::min(length, chunk->size()));
                });
            } else {
                response.set_chunked_content_provider(type.constData(), [chunk, size](size_t offset, httplib::DataSink &sink) {
                    // The offset counts the bytes already sent: 20 megabytes are 320 pieces of 64
                    // KiB, and the call after the last one ends the answer.
                    if (offset >= size) {
                        sink.done();
                        return true;
                    }
                    return sink.write(chunk->data(), chunk->size());
                });
            }
        });
        AppSettings::setApiBaseForTesting(server.start());

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(u"/big"_s));
        QVERIFY(response.networkError);
        // The part that arrived before the limit was reached is not handed to the caller.
        QVERIFY(response.body.isEmpty());
    }

    void timeouts_data()
    {
        // Each row lets one limit act. Bytes 100 ms apart stay far below an idle limit of 20
        // seconds, so the total of 600 ms must end the first; the second passes 0 as the total and
        // leaves the work to the idle limit of 400 ms.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("idle");

        // Headers, then a byte every 100 ms for 10 s: the whole request is too long.
        QTest::addRow("total time-out of a trickling answer") << u"/trickle"_s << 600 << 20000;
        // No answer at all: nothing moves for longer than the idle time-out.
        QTest::addRow("idle time-out without an answer") << u"/silent"_s << 0 << 400;
    }

    void timeouts()
    {
        QFETCH(QString, route);
        QFETCH(int, total);
        QFETCH(int, idle);

        TestEnv env;
        // Created before the first limit is changed, so the limits are restored however the test
        // ends.
        LimitsGuard guard;
        ApiClient::instance()->setIdleTimeout(std::chrono::milliseconds(idle));
        TinyServer server;
        server.routes().Get("/api/v1/trickle", [&](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink &sink) {
                // One byte is sent per call, so the offset passes 100 after 101 calls, a little
                // over 10 seconds. Checking stopping() ends the answer early once the test is
                // over.
                if (offset > 100 || server.stopping()) {
                    sink.done();
                    return true;
                }
                server.stall(100ms);
                return sink.write(offset == 0 ? "[" : " ", 1);
            });
        });
        server.routes().Get("/api/v1/silent", [&](const httplib::Request &, httplib::Response &response) {
            // Far longer than the idle limit under test; the destructor of the server cuts the
            // wait short.
            server.stall(20s);
            response.set_content("{}", "application/json");
        });
        AppSettings::setApiBaseForTesting(server.start());

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(route, AuthMode::IfSignedIn, std::chrono::milliseconds(total)));
        QVERIFY(response.networkError);
        // The wording matters: it tells a time-out from other network errors, such as the failed
        // connection in connectionTimeout().
        QVERIFY2(response.errorText.contains(u"timed out"_s), qPrintable(response.errorText));
    }

    // A TLS peer that never completes its handshake: the connection time-out ends the request.
    void connectionTimeout()
    {
        TestEnv env;
        LimitsGuard guard;
        // The idle limit is raised to 20 seconds, so that the 300 ms for connecting are what ends
        // the request.
        ApiClient::instance()->setConnectTimeout(300ms);
        ApiClient::instance()->setIdleTimeout(20s);
        // The system completes the TCP connection for a listening socket, but nobody reads from it
        // or replies, so the TLS handshake hangs.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        AppSettings::setApiBaseForTesting(u"https://127.0.0.1:%1/api/v1"_s.arg(mute.serverPort()));

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(u"/games"_s));
        QVERIFY(response.networkError);
        QVERIFY2(response.errorText.contains(u"no connection"_s), qPrintable(response.errorText));
        ApiClient::instance()->network()->clearConnectionCache();
    }

    // The search text arrives at the server exactly as typed.
    void encodedComponentsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("upper case") << u"ABC"_s;
        // Unescaped, & would start a second parameter, # would end the query, and + would be read
        // as a blank.
        QTest::addRow("spaces and separators") << u"a b&c=d/e?f#g+h"_s;
        // A percent sign has to be escaped itself: 100% travels as 100%25.
        QTest::addRow("percent") << u"100%"_s;
        QTest::addRow("Chinese") << u"王者荣耀"_s;
        QTest::addRow("JavaScript's unescaped marks") << u"-_.!~*'()"_s;
    }

    void encodedComponentsRoundTrip()
    {
        QFETCH(QString, text);

        TestEnv env;
        TinyServer server;
        // The pattern takes in slashes too, because httplib matches it against the decoded path
        // and one of the texts contains a slash.
        server.routes().Get(R"(/api/v1/games/category/(.*))", [&](const httplib::Request &request, httplib::Response &response) {
            server.record(request);
            response.set_content("{}", "application/json");
        });
        server.routes().Get("/api/v1/games/search", [&](const httplib::Request &request, httplib::Response &response) {
            server.record(request);
            response.set_content("{}", "application/json");
        });
        AppSettings::setApiBaseForTesting(server.start());

        QVERIFY(QCoro::waitFor(ApiClient::instance()->get(u"/games/search?q="_s + ApiClient::encodeComponent(text))).isOk());
        QVERIFY(QCoro::waitFor(ApiClient::instance()->get(u"/games/category/"_s + ApiClient::encodeComponent(text))).isOk());
        const std::vector<Seen> seen = server.seen();
        QCOMPARE(seen.size(), size_t(2));
        // More than one parameter would mean that a separator inside the text had split the query.
        QCOMPARE(seen[0].params.size(), size_t(1));
        QCOMPARE(QString::fromStdString(seen[0].params.find("q")->second), text);
        // The calls are awaited one after the other, so the second record belongs to the path
        // request.
        QCOMPARE(QString::fromStdString(seen[1].path), u"/api/v1/games/category/"_s + text);
    }

    // The token is never carried to another origin by a redirect.
    void redirectsStayOnTheOrigin()
    {
        TestEnv env;
        SessionStore::instance()->setToken(u"secret"_s);
        TinyServer elsewhere;
        elsewhere.routes().Get("/api/v1/x", [&](const httplib::Request &request, httplib::Response &response) {
            elsewhere.record(request);
            response.set_content(R"({"success":true})", "application/json");
        });
        // Started first, because the redirect needs its port. A different port makes it a
        // different origin, although the host is the same.
        const std::string target = elsewhere.start().toStdString() + "/x";
        TinyServer server;
        server.routes().Get("/api/v1/x", [&](const httplib::Request &, httplib::Response &response) {
            response.set_redirect(target);
        });
        AppSettings::setApiBaseForTesting(server.start());

        const ApiResponse response = QCoro::waitFor(ApiClient::instance()->get(u"/x"_s));
        QVERIFY(!response.isOk());
        // Stricter than looking for the token: the second server must not have received a request
        // at all.
        QVERIFY(elsewhere.seen().empty());
    }

    // HTTPS end to end with the local service, whose CA is the one extra certificate; without
    // it the same service is refused.
    void httpsWithTheExtraCa()
    {
        TestEnv env;
        HttpsService https;
        QVERIFY(https.start());

        // The refusal is tested before the certificate is named. Since the same client is used
        // again afterwards, it has to take up the variable after its first request.
        const ApiResponse untrusted = QCoro::waitFor(ApiClient::instance()->get(u"/games"_s));
        QVERIFY(untrusted.networkError);

        // Qt keeps a connection's TLS settings while it caches the connection.
        ApiClient::instance()->network()->clearConnectionCache();
        qputenv("LUMORA_EXTRA_CA_CERT", QFile::encodeName(https.caFile()));
        const ApiResponse trusted = QCoro::waitFor(ApiClient::instance()->get(u"/games"_s));
        // Removed before the result is checked, so a failing check cannot leave the extra
        // certificate in place for later tests; the connection made with it is dropped as well.
        qunsetenv("LUMORA_EXTRA_CA_CERT");
        ApiClient::instance()->network()->clearConnectionCache();
        QVERIFY2(trusted.isOk(), qPrintable(trusted.errorText));
        QVERIFY(trusted.succeeded());
        // Data in the answer shows that the request got through to the service, beyond a
        // successful handshake.
        QVERIFY(!trusted.value("data"_L1).toArray().isEmpty());
    }
};

// Runs with a QCoreApplication and needs no display; the network classes and the event loop need
// nothing more.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
