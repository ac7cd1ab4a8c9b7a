/*
 * Edits the nickname and bio through the personal info controller and follows each edit into the
 * service, the stored account and a restart. The local service takes edits and validates them,
 * while ServiceWithoutProfileEdits refuses them with a chosen status, so the edit has to be kept
 * on the device. One more test uses an address where no server is started and expects no change.
 * The outcome is read from the message queue and from the signal that closes the page, and later
 * fetches show whether the new value survives an answer from the service.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "authservice.h"
#include "listen.h"
#include "messagequeue.h"
#include "navigation.h"
#include "personalinfocontroller.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"
#include "velarinapp.h"
#include "vipservice.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// Reads the account as it is stored at the moment of the call. Missing or invalid data gives an
// empty object, so its fields read as empty strings.
QJsonObject storedAccount()
{
    return QJsonDocument::fromJson(PreferenceStore::instance()->getString(u"user_data"_s).valueOr({}).toUtf8()).object();
}

// A service of an older kind: it knows the account, but not the request that changes it.
class ServiceWithoutProfileEdits
{
public:
    // Besides starting the server, this points the client at it and stores a token and matching
    // account, so it is created after the TestEnv and before the page.
    explicit ServiceWithoutProfileEdits(int editStatus)
    {
        m_server.Get("/api/v1/auth/me", [](const httplib::Request &, httplib::Response &response) {
            // The answer keeps the old nickname however many edits were sent, so a new nickname
            // seen after a fetch can only come from what the device kept.
            const std::string user = R"({"id":7,"nickname":"星河","bio":"旧简介","phone":"13800138000"})";
            response.set_content(R"({"success":true,"user":)" + user + R"(,"data":)" + user + "}", "application/json");
        });
        m_server.Patch("/api/v1/users/me", [this, editStatus](const httplib::Request &, httplib::Response &response) {
            ++edits;
            response.status = editStatus;
            response.set_content(R"({"success":false,"error":"not here"})", "application/json");
        });
        const int port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":7,"nickname":"星河","bio":"旧简介","phone":"13800138000"})"_s);
    }
    // Keep-alive is not limited here, so the client's cached connections are dropped first and the
    // server does not wait for them when it stops. The join then comes before the server is
    // destroyed.
    ~ServiceWithoutProfileEdits()
    {
        ApiClient::instance()->network()->clearConnectionCache();
        m_server.stop();
        m_thread.join();
    }
    // Atomic because the handler increments it on a server thread while the test reads it.
    std::atomic<int> edits { 0 };

private:
    httplib::Server m_server;
    std::thread m_thread;
};

// Blocks until the account has been fetched, with the AuthService alive for the whole wait.
// Callers replace a missing result with an empty User, so a failed fetch shows up as an empty
// nickname in their comparison.
std::optional<User> fetch()
{
    AuthService auth;
    return QCoro::waitFor(auth.fetchCurrentUser());
}
}

class TestProfileEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The edit reaches the service: the profile's refresh and the next start show it.
    void editSurvivesRefreshAndRestart()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        {
            // This page lives only in the inner block, so it is gone before the restart below and
            // cannot pass its state on.
            PersonalInfoController page;
            QTRY_VERIFY(page.loaded());
            MessageQueue::instance()->clear();
            QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);
            // The blanks around the name must be gone in the page, the service's answer and the
            // stored account.
            QVERIFY(page.saveNickname(u"  新的昵称 "_s));
            QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"昵称更新成功"_s });
            QCOMPARE(page.nickname(), u"新的昵称"_s);
            QTRY_COMPARE(popped.size(), 1);
        }
        // The profile refreshes from the service.
        QCOMPARE(fetch().value_or(User()).nickname, u"新的昵称"_s);
        QCOMPARE(storedAccount().value(u"nickname"_s).toString(), u"新的昵称"_s);

        // A restart, and the page opened again.
        VelarinApp::resetInstanceForTesting();
        // The store is opened again before the next page is created, so that page starts from
        // saved data.
        TestEnv::reopenStore();
        PersonalInfoController page;
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.user().nickname, u"新的昵称"_s);

        // A bio may be cleared.
        MessageQueue::instance()->clear();
        QSignalSpy closed(Navigation::instance(), &Navigation::popRequested);
        // A bio of blanks is trimmed to an empty one and accepted, whereas the service refuses a
        // nickname of blanks.
        QVERIFY(page.saveBio(u"  "_s));
        QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"简介更新成功"_s });
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(page.user().bio, QString());
        QCOMPARE(fetch().value_or(User()).bio, QString());
    }

    // The service checks what the page checks, whoever sends it.
    void serviceValidatesEdits_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Twenty Chinese characters take 60 bytes in UTF-8, so this row passes only if the limit
        // of 20 counts characters and not bytes.
        QTest::addRow("20 characters of Chinese") << QByteArray(R"({"nickname":"一二三四五六七八九十一二三四五六七八九十"})") << 200;
        QTest::addRow("21 characters") << QByteArray(R"({"nickname":"一二三四五六七八九十一二三四五六七八九十一"})") << 400;
        QTest::addRow("only blanks") << QByteArray(R"({"nickname":"   "})") << 400;
        QTest::addRow("nickname as number") << QByteArray(R"({"nickname":5})") << 400;
        QTest::addRow("bio of 100") << "{\"bio\":\"" + QByteArray(100, 'b') + "\"}" << 200;
        QTest::addRow("bio of 101") << "{\"bio\":\"" + QByteArray(101, 'b') + "\"}" << 400;
        // The avatar is not something this request changes, so the body counts as having no edit
        // at all.
        QTest::addRow("nothing to change") << QByteArray(R"({"avatar":"x"})") << 400;
        QTest::addRow("nickname as list") << QByteArray(R"({"nickname":["x"]})") << 400;
    }

    void serviceValidatesEdits()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        // Read from the service and not from a page, so the comparison after a refused edit shows
        // that the service itself kept its value.
        const QString before = fetch().value_or(User()).nickname;
        const ApiResponse answer = QCoro::waitFor(ApiClient::instance()->patch(u"/users/me"_s, QJsonDocument::fromJson(body).object()));
        QCOMPARE(answer.status, status);
        if (status != 200) {
            QCOMPARE(fetch().value_or(User()).nickname, before);
        } else {
            QVERIFY(answer.value("user"_L1).isObject());
        }
        // Signed out, nothing changes.
        SessionStore::instance()->clearToken();
        // IfSignedIn is passed because the token has just been cleared, and the expected answer is
        // 401.
        QCOMPARE(QCoro::waitFor(ApiClient::instance()->patch(u"/users/me"_s, { { u"nickname"_s, u"x"_s } }, AuthMode::IfSignedIn)).status, 401);
    }

    // A service that cannot take the edit: it is kept on this device, said so, and a later
    // fetch of the account (and a restart) keeps it.
    void editKeptOnThisDevice_data()
    {
        QTest::addColumn<int>("editStatus");
        QTest::addRow("404") << 404;
        QTest::addRow("405") << 405;
    }

    void editKeptOnThisDevice()
    {
        QFETCH(int, editStatus);
        TestEnv env;
        ServiceWithoutProfileEdits service(editStatus);
        {
            PersonalInfoController page;
            QTRY_VERIFY(page.loaded());
            MessageQueue::instance()->clear();
            QSignalSpy closed(Navigation::instance(), &Navigation::popRequested);
            QVERIFY(page.saveNickname(u"新的昵称"_s));
            QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"已保存到本设备"_s });
            // The refused edit is sent once and not repeated.
            QCOMPARE(service.edits.load(), 1);
            // A kept edit closes the page, as a saved one does.
            QTRY_COMPARE(closed.size(), 1);
        }
        // The service still answers with the old nickname, so the kept edit must be laid over its
        // answer. The bio was not edited and has to stay as the service gives it.
        QCOMPARE(fetch().value_or(User()).nickname, u"新的昵称"_s);
        QCOMPARE(storedAccount().value(u"bio"_s).toString(), u"旧简介"_s);
        TestEnv::reopenStore();
        QCOMPARE(fetch().value_or(User()).nickname, u"新的昵称"_s);
        QCOMPARE(storedAccount().value(u"nickname"_s).toString(), u"新的昵称"_s);
        // The VIP refresh rewrites the account from the same answer and keeps the edit too.
        VipService vip;
        // This call stores the account as well, so the returned user, the stored account and one
        // more fetch are each checked for the kept nickname.
        QCOMPARE(QCoro::waitFor(vip.getUserVipInfo()).value_or(User()).nickname, u"新的昵称"_s);
        QCOMPARE(storedAccount().value(u"nickname"_s).toString(), u"新的昵称"_s);
        QCOMPARE(fetch().value_or(User()).nickname, u"新的昵称"_s);

        // Another account signed in on this computer does not get it.
        QJsonObject other = storedAccount();
        // The edit was kept for the account with id 7. With id 8, applyLocalProfile must leave the
        // object passed to it as it is, so the other nickname stays.
        other.insert(u"id"_s, 8);
        other.insert(u"nickname"_s, u"别人"_s);
        AuthService::applyLocalProfile(other);
        QCOMPARE(other.value(u"nickname"_s).toString(), u"别人"_s);
    }

    // The service cannot be reached: a failure, and nothing is claimed or changed.
    void unreachableServiceChangesNothing()
    {
        TestEnv env;
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":7,"nickname":"星河","bio":"旧简介"})"_s);
        PersonalInfoController page;
        QTRY_VERIFY(page.loaded());
        MessageQueue::instance()->clear();
        QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);
        // The return value is true although the save fails later: it says only that the edit was
        // taken up, and the outcome follows as a message.
        QVERIFY(page.saveNickname(u"新的昵称"_s));
        // Looks for the failure among the messages instead of comparing the whole list, so other
        // messages may be present too.
        QTRY_VERIFY(MessageQueue::instance()->texts().contains(u"更新失败，请重试"_s));
        QCOMPARE(storedAccount().value(u"nickname"_s).toString(), u"星河"_s);
        QCOMPARE(page.nickname(), u"星河"_s);
        QCOMPARE(popped.size(), 0);
    }
};

QTEST_MAIN(TestProfileEdit)
#include "tst_profileedit.moc"
