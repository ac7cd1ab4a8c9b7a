// Every request the program makes, answered with each kind of fault: nobody listening, a
// connection cut in the middle of the answer, a stall past the time-out, 500 with an HTML
// page, 200 with a body that is not JSON, and 200 with JSON of the wrong types. Each call ends
// as it should (a failure; a 200 counts as done where only the status is judged), the event
// loop keeps turning meanwhile, and nothing stored changes unless the outcome says so.
#include "apiclient.h"
#include "authservice.h"
#include "downloaditem.h"
#include "downloadservice.h"
#include "gameservice.h"
#include "invitationservice.h"
#include "messagequeue.h"
#include "personalinfocontroller.h"
#include "preferencestore.h"
#include "realnameverificationpagecontroller.h"
#include "sessionstore.h"
#include "supportpagecontroller.h"
#include "testenv.h"
#include "tst_authservice_fake.h"
#include "user.h"
#include "vipservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using namespace AccountTest;
using namespace std::chrono_literals;

namespace
{
// The data rows carry these values as int and the test casts them back, so QtTest needs no
// registered type for them.
enum class Fault { Refused, Cut, Stall, Html500, NotJson, WrongTypes };

// Answers every request with one fault, whatever its path.
class FaultServer : public QObject
{
public:
    explicit FaultServer(Fault fault)
        : m_fault(fault)
    {
        m_server.listen(QHostAddress::LocalHost);
        // The system picks a free port. It is noted before a possible close(), after which
        // serverPort() would return 0.
        m_port = m_server.serverPort();
        if (fault == Fault::Refused) {
            // Closing at once leaves an address that was valid a moment ago and now has no
            // listener, so connections to it are refused.
            m_server.close();
            return;
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    serve(socket);
                });
            }
        });
    }

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }

private:
    // Runs each time data arrives and answers only when headers and body are both complete. An
    // earlier answer could reach the client while it is still sending, and the test would then see
    // a different fault from the one asked for.
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                // 15 is the length of "content-length:". For "Content-Length: 42" the rest is "
                // 42" with the carriage return left by the split, and trimmed() removes both. A
                // request without the header keeps length 0 and is complete after its blank line.
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // The 4 covers the blank line that ends the headers.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        // Clears the socket's bytes so that a further request on the same connection starts empty.
        // The reference buffer is invalid from here on.
        m_buffers.remove(socket);
        switch (m_fault) {
        // Refused has no listener and so never gets this far. For a stall the request is read and
        // the socket simply stays open and silent, which leaves the ending to the client's
        // time-out.
        case Fault::Refused:
        case Fault::Stall:
            return;
        case Fault::Cut:
            // 4000 bytes are announced and a few sent, ending inside a key, so neither the length
            // nor the JSON is complete.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n{\"success\": true, \"da");
            // abort() throws away unsent data, so the fragment is flushed first; without that the
            // client might see no answer at all.
            socket->flush();
            socket->abort();
            return;
        case Fault::Html500:
            answer(socket, 500, "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>");
            return;
        case Fault::NotJson:
            answer(socket, 200, "application/json", "this is not JSON {");
            return;
        case Fault::WrongTypes:
            // The JSON parses, and the keys are ones the callers look for, but the values have
            // types they do not expect. It catches code that checks for a key and trusts what it
            // holds.
            answer(socket, 200, "application/json",
                json("{'success': 'yes', 'data': 'none', 'token': 5, 'user': [1], 'message': 7, 'total': 'x', "
                     "'downloadUrl': 3, 'onlineGameUrl': false, 'inviteUrl': {}, 'error': 9}"));
            return;
        }
    }

    static void answer(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body);
        // Unlike abort(), this closes only after the pending bytes have been written, so the
        // answer arrives whole.
        socket->disconnectFromHost();
    }

    Fault m_fault;
    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// What one request must end in: false when the call reported success.
using Operation = std::function<QCoro::Task<bool>(const QString &origin, Fault fault)>;

// The task is taken by value, so it lives in this coroutine's frame for as long as it is awaited.
// A map without "success" gives false and therefore counts as a failure.
QCoro::Task<bool> failedMap(QCoro::Task<QVariantMap> task)
{
    const QVariantMap result = co_await std::move(task);
    co_return !result.value(u"success"_s).toBool();
}

// For requests whose answer is only judged by its status, a 200 of any content means done
// (its content is the screen's to judge); every other fault is a failure.
bool endedAsItShould(bool success, Fault fault)
{
    return fault == Fault::WrongTypes ? success : !success;
}

// Maps a readable name to a coroutine that makes one request and returns true when it ended as it
// should. The lambdas capture nothing on purpose: a coroutine reaches captures through its lambda
// object, which may be gone by the time it resumes. Services and pages are locals of the coroutine
// and so outlive the awaited call.
QHash<QString, Operation> operations()
{
    QHash<QString, Operation> table;
    table[u"game list"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_await games.loadGames();
        // loadGames() returns no result, so the failure is read from the state: no games taken in,
        // and the loading flag cleared again.
        co_return games.gameCount() == 0 && !games.isLoading();
    };
    table[u"category"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_await games.filterByCategory(u"rpg"_s);
        // Only the loading flag is judged; a flag left set would keep a screen waiting for good.
        co_return !games.isLoading();
    };
    table[u"search"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_await games.searchGames(u"游戏"_s);
        co_return !games.isLoading();
    };
    table[u"game by id"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_return !(co_await games.getGameById(1)).has_value();
    };
    table[u"download permission"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_return co_await failedMap(games.downloadGame(1));
    };
    table[u"play permission"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        GameService games;
        co_return co_await failedMap(games.playOnlineGame(1));
    };
    table[u"send code"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        // A 200 says the code went out, whatever else the body holds (the page shows its own
        // text for it).
        AuthService auth;
        const QVariantMap result = co_await auth.sendVerificationCode(u"13800138000"_s);
        if (fault == Fault::WrongTypes) {
            co_return result.value(u"success"_s).toBool();
        }
        co_return !result.value(u"success"_s).toBool();
    };
    table[u"sign in"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        AuthService auth;
        co_return co_await failedMap(auth.phoneLogin(u"13800138000"_s, u"123456"_s));
    };
    table[u"current account"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        AuthService auth;
        co_return !(co_await auth.fetchCurrentUser()).has_value();
    };
    table[u"deletion"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        AuthService auth;
        co_return endedAsItShould((co_await auth.requestAccountDeletion()).value(u"success"_s).toBool(), fault);
    };
    table[u"recovery"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        AuthService auth;
        co_return endedAsItShould((co_await auth.recoverAccount()).value(u"success"_s).toBool(), fault);
    };
    table[u"real-name check"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        RealNameVerificationPageController page;
        page.setName(u"张三"_s);
        page.setIdNumber(u"110105199003071239"_s);
        co_await page.submitVerificationTask();
        // The page returns no result either, so success is ruled out twice: by its flag and by the
        // message a user would have been shown. The feedback and avatar entries look for their
        // success text in the same way.
        co_return !page.isVerified() && !MessageQueue::instance()->texts().contains(u"实名认证成功"_s);
    };
    table[u"feedback"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        SupportPageController page;
        page.setName(u"张三"_s);
        page.setEmail(u"zhang@example.com"_s);
        page.setSubject(u"问题"_s);
        page.setDescription(u"下载速度很慢，请检查一下服务器。"_s);
        co_await page.submit();
        co_return !page.submitting() && !MessageQueue::instance()->texts().contains(u"反馈提交成功，感谢您的支持！"_s);
    };
    table[u"invitation statistics"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        InvitationService invitations;
        // Judged by status alone, so the answer with wrong types has to count as success here, as
        // it does for the other two invitation requests.
        co_return endedAsItShould((co_await invitations.getInviteStatistics()).success, fault);
    };
    table[u"my invitations"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        InvitationService invitations;
        co_return endedAsItShould((co_await invitations.getMyInvitations()).success, fault);
    };
    table[u"new invitation"_s] = [](const QString &, Fault fault) -> QCoro::Task<bool> {
        InvitationService invitations;
        co_return endedAsItShould((co_await invitations.createInvitation()).success, fault);
    };
    table[u"VIP"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        // Falls back to the stored account, never to what the faulty answer held.
        VipService vip;
        const std::optional<User> user = co_await vip.getUserVipInfo();
        // 7 and 3 are the values storeHistory() puts into user_data, so the two must be changed
        // together. No user at all is accepted as well.
        co_return !user || (user->id == 7 && user->vipLevel == 3);
    };
    table[u"avatar upload"_s] = [](const QString &, Fault) -> QCoro::Task<bool> {
        QTemporaryFile picture;
        picture.open();
        picture.write(QByteArray::fromHex("ffd8ffe000104a46494600") + QByteArray(64, 'x'));
        // Closing writes out what is still buffered, so the upload finds the whole file under its
        // name. The file itself stays until picture is destroyed at the end of the coroutine.
        picture.close();
        PersonalInfoController page;
        co_await page.uploadAvatar(picture.fileName());
        co_return !MessageQueue::instance()->texts().contains(u"头像上传成功"_s);
    };
    table[u"installer"_s] = [](const QString &origin, Fault) -> QCoro::Task<bool> {
        // The only entry that needs origin: an installer is fetched from a full address, while the
        // other requests take theirs from the API base set in the test.
        const DownloadResult result = co_await DownloadService::instance()->startDownload(
            u"fault"_s, u"游戏"_s, u"1 MB"_s, QString(), origin + u"/files/installers/game.exe"_s, u"game.exe"_s);
        // Both conditions count, since a reported failure that still left game.exe in the folder
        // would pass for a finished download.
        co_return !result.ok() && !QFile::exists(QDir(AppSettings::downloadsDir()).filePath(u"game.exe"_s));
    };
    return table;
}

// What a signed-in user with some history has stored.
void storeHistory()
{
    PreferenceStore *store = PreferenceStore::instance();
    SessionStore::instance()->setToken(u"token-of-the-user-0123456789"_s);
    store->setString(u"user_data"_s, QString::fromUtf8(json("{'id': 7, 'phone': '13800138000', 'nickname': 'Ann', 'vipLevel': 3}")));
    store->setStringList(u"favorites"_s, { u"1"_s, u"5"_s });
    store->setString(u"completed_items"_s, u"[]"_s);
    store->setBool(u"app_theme"_s, false);
}

// Missing values are given a marker instead of being left out, so a deleted key differs from an
// untouched one in the comparison. For app_theme the fallback is true because storeHistory()
// stores false; losing the setting therefore shows.
QHash<QString, QVariant> snapshot()
{
    PreferenceStore *store = PreferenceStore::instance();
    QHash<QString, QVariant> values;
    values[u"auth_token"_s] = SessionStore::instance()->token().value_or(u"<none>"_s);
    values[u"user_data"_s] = store->getString(u"user_data"_s).valueOr(u"<none>"_s);
    values[u"favorites"_s] = store->getStringList(u"favorites"_s).valueOr({ u"<none>"_s });
    values[u"completed_items"_s] = store->getString(u"completed_items"_s).valueOr(u"<none>"_s);
    values[u"app_theme"_s] = store->getBool(u"app_theme"_s).valueOr(true);
    return values;
}
}

class FaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRequestSurvivesEveryFault_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("fault");
        const QList<std::pair<Fault, QString>> faults { { Fault::Refused, u"refused"_s }, { Fault::Cut, u"cut"_s }, { Fault::Stall, u"stall"_s },
            { Fault::Html500, u"500 HTML"_s }, { Fault::NotJson, u"not JSON"_s }, { Fault::WrongTypes, u"wrong types"_s } };
        // A hash returns its keys in no fixed order, so they are sorted to keep the rows in the
        // same order from run to run. 19 operations with 6 faults, less the 2 skipped for the
        // installer, make 112 rows.
        QStringList names = operations().keys();
        names.sort();
        for (const QString &name : names) {
            for (const auto &[fault, label] : faults) {
                // An installer is whatever bytes a 200 carries.
                if (name == u"installer"_s && (fault == Fault::NotJson || fault == Fault::WrongTypes)) {
                    continue;
                }
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(label)) << name << int(fault);
            }
        }
    }

    void everyRequestSurvivesEveryFault()
    {
        QFETCH(QString, operation);
        QFETCH(int, fault);
        TestEnv env;
        FaultServer server(static_cast<Fault>(fault));
        // Has to come after the environment is set up and before the first request, so that every
        // API call of this row goes to the faulty server.
        AppSettings::setApiBaseForTesting(server.origin() + u"/api/v1"_s);
        // 1.5 seconds each, so that a stall ends far below the 20 seconds allowed further down.
        ApiClient::instance()->setConnectTimeout(1500ms);
        ApiClient::instance()->setIdleTimeout(1500ms);
        DownloadService::instance()->setTimeouts(1500ms, 1500ms);
        storeHistory();
        // Taken after the history is stored and before the request, so the later comparison shows
        // exactly what the request changed.
        QHash<QString, QVariant> expected = snapshot();
        if (operation == u"deletion"_s && static_cast<Fault>(fault) == Fault::WrongTypes) {
            // A deletion the service accepted signs out.
            expected[u"auth_token"_s] = u"<none>"_s;
            expected[u"user_data"_s] = u"<none>"_s;
        }

        int ticks = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&ticks] {
            ++ticks;
        });
        // The timer ticks only while the event loop runs, so the count shows whether the waiting
        // blocked the thread.
        heartbeat.start(50);
        QElapsedTimer clock;
        clock.start();
        // The origin string and the looked-up function are temporaries that live until this whole
        // expression ends, and so through the wait. Storing the task first and awaiting it in a
        // second statement would leave the coroutine with a dangling reference to origin.
        const bool failed = await(operations().value(operation)(server.origin(), static_cast<Fault>(fault)));
        const qint64 ms = clock.elapsed();

        QVERIFY2(failed, "the call did not end as it should (success reported for a fault)");
        // The stall ends with the time-out, not with the test's patience.
        QVERIFY2(ms < 20000, qPrintable(u"took %1 ms"_s.arg(ms)));
        if (static_cast<Fault>(fault) == Fault::Stall) {
            // Half the possible ticks are enough, which leaves room for a busy machine: a wait of
            // 1500 ms could give 30, and 15 are required.
            QVERIFY2(ticks >= int(ms / 50) / 2, "the event loop stood still while waiting");
        }
        QCOMPARE(snapshot(), expected);
        QVERIFY(QDir(env.downloadsDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // ApiClient is shared by the whole process, so its usual time-outs are put back. The
        // download service is discarded instead, along with the ones set on it.
        ApiClient::instance()->setConnectTimeout(ApiClient::DefaultConnectTimeout);
        ApiClient::instance()->setIdleTimeout(ApiClient::DefaultIdleTimeout);
        DownloadService::resetInstanceForTesting();
    }
};

QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
