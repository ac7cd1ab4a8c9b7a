/*
 * Requests the deletion of an account from the settings controller, once against the local service
 * and once against a server that answers 500. Each test points the client at its server and stores
 * a token and account before it creates the controller. The outcome is then read from shared
 * singletons: the message queue, the navigation signals, the session and the preferences. An
 * accepted request ends the sign-in but keeps other local data, while a refused one leaves the
 * sign-in alone.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "listen.h"
#include "localservice.h"
#include "messagequeue.h"
#include "moresettingscontroller.h"
#include "navigation.h"
#include "preferencestore.h"
#include "profilepagecontroller.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// Signs in by phone as the app would. The code has to be requested first, because it is then read
// straight from the running service, so env.startService() must come before this call. Token and
// account are both stored, and callers check that the returned token is not empty.
QString signIn(TestEnv &env, const QString &phone)
{
    QCoro::waitFor(ApiClient::instance()->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None));
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const ApiResponse login
        = QCoro::waitFor(ApiClient::instance()->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    const QString token = login.text(QLatin1StringView("token"));
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login.value(QLatin1StringView("user")).toObject()).toJson()));
    return token;
}
}

class TestMoreSettingsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletionStartsOverSignedOut()
    {
        TestEnv env;
        env.startService();
        QVERIFY(!signIn(env, u"13700137000"_s).isEmpty());
        // A preference that does not belong to the sign-in, stored to prove that the deletion
        // leaves it in place.
        PreferenceStore::instance()->setStringList(u"favorites"_s, { u"2"_s });
        MoreSettingsController controller;
        // The spy has to exist before the request, since it records only signals emitted after its
        // creation.
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);
        QCoro::waitFor(controller.requestDeletion());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"账号注销请求已提交"_s });
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Success));
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(cleared.first().at(1).toUrl(), Navigation::instance()->routeUrl(u"/"_s));
        QVERIFY(!SessionStore::instance()->token().has_value());
        QVERIFY(!PreferenceStore::instance()->contains(u"user_data"_s));
        QCOMPARE(PreferenceStore::instance()->getStringList(u"favorites"_s).valueOr({}), QStringList { u"2"_s });
        // The profile shows the signed-out header afterwards.
        ProfilePageController profile;
        QCOMPARE(profile.nameLine(), u"点击登录"_s);
    }

    void refusedDeletionKeepsTheSignIn()
    {
        TestEnv env;
        httplib::Server server;
        server.Post("/api/v1/users/me/delete", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("{}", "application/json");
        });
        // With one request per connection, stopping the server does not wait for an idle
        // keep-alive connection.
        server.set_keep_alive_max_count(1);
        // Binding comes before listening so that the chosen port is known when the base address is
        // set.
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread = listenInBackground(server);
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":1})"_s);

        MoreSettingsController controller;
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);
        QCoro::waitFor(controller.requestDeletion());
        // The server is stopped and joined before the comparisons: a failing QCOMPARE returns from
        // the test, and destroying a thread that is still joinable terminates the process.
        server.stop();
        thread.join();
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"Failed to request deletion"_s });
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Failure));
        QCOMPARE(cleared.size(), 0);
        QVERIFY(SessionStore::instance()->token().has_value());
        QVERIFY(PreferenceStore::instance()->contains(u"user_data"_s));
    }
};

QTEST_GUILESS_MAIN(TestMoreSettingsService)
#include "tst_moresettings.moc"
