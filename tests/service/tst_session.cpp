// The sign-in token across runs of the program, with a credential store that answers at once or
// late: the real local service, the real credential store of the machine (none here: the token
// lives for one run only, and the cases that need it to last are skipped).
#include "apiclient.h"
#include "authservice.h"
#include "localservice.h"
#include "profilepagecontroller.h"
#include "sessionstore.h"
#include "testenv.h"
#include "tst_authservice_fake.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace AccountTest;

namespace
{
// Signs in through the account service as the sign-in page does; the token it stored.
QString signIn(TestEnv &env, const QString &phone)
{
    AuthService auth;
    if (!await(auth.sendVerificationCode(phone)).value(u"success"_s).toBool()) {
        return {};
    }
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    if (!await(auth.phoneLogin(phone, code)).value(u"success"_s).toBool()) {
        return {};
    }
    return AuthService::session()->token().value_or(QString());
}

// Whether this machine keeps a token from one run to the next.
bool credentialStoreKeeps()
{
    return SessionStore::instance()->waitForCredentialWrites() && SessionStore::instance()->credentialStoreAvailable();
}
}

class SessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sign-in, then a restart: the next run is signed in with the same token, and its first
    // authenticated request carries it.
    void signInLastsIntoTheNextRun()
    {
        TestEnv env;
        env.startService();
        const QString token = signIn(env, u"13800138000"_s);
        QVERIFY(!token.isEmpty());
        if (!credentialStoreKeeps()) {
            QSKIP("no credential store here: the token lives in memory only");
        }
        TestEnv::reopenStore();
        QCOMPARE(TestEnv::loadedToken(), std::optional<QString>(token));
        QVERIFY(AuthService::isLoggedIn());
        AuthService auth;
        QCOMPARE(await(auth.fetchCurrentUser()).value_or(User()).phone, u"13800138000"_s);
    }

    // The credential store answers late (the table: within the wait, and after it). The event
    // loop goes on meanwhile, a request that needs no token is not held up, the first request
    // that needs the token waits for the answer, and the answer is taken even when it comes
    // after those that needed it stopped waiting: the store is not given up for the run.
    void lateCredentialStoreDelaysOnlyWhatNeedsTheToken_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("requestCarriesToken");
        QTest::addRow("within the wait") << 1500 << true;
        QTest::addRow("after the wait") << int(SessionStore::DefaultLoadWait.count()) + 1500 << false;
    }

    void lateCredentialStoreDelaysOnlyWhatNeedsTheToken()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, requestCarriesToken);
        TestEnv env;
        env.startService();
        const QString token = signIn(env, u"13800138000"_s);
        QVERIFY(!token.isEmpty());
        if (!credentialStoreKeeps()) {
            QSKIP("no credential store here: the token lives in memory only");
        }
        TestEnv::reopenStore();
        SessionStore::setReadDelayForTesting(std::chrono::milliseconds(delayMs));
        SessionStore *session = SessionStore::instance();
        QSignalSpy changed(session, &SessionStore::tokenChanged);
        QVERIFY(!session->isLoaded());
        // The profile's header, made before the answer, shows the account once it comes.
        ProfilePageController profile;
        QVERIFY(!profile.signedIn());

        // Other work of the event loop runs while the credential store is silent.
        bool timerRanBeforeAnswer = false;
        QTimer::singleShot(50ms, this, [&] {
            timerRanBeforeAnswer = !session->isLoaded();
        });
        // A request that needs no token is answered before the token is known.
        bool catalogueBeforeAnswer = false;
        ApiClient::instance()->get(u"/games"_s, AuthMode::None).then([&](const ApiResponse &response) {
            catalogueBeforeAnswer = response.status == 200 && !session->isLoaded();
        });
        AuthService auth;
        const std::optional<User> user = await(auth.fetchCurrentUser());
        QVERIFY(timerRanBeforeAnswer);
        QVERIFY(catalogueBeforeAnswer);
        QCOMPARE(user.has_value(), requestCarriesToken);
        if (user) {
            QCOMPARE(user->phone, u"13800138000"_s);
        }

        // The answer, however late, signs this run in.
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() == 1, delayMs + 10000);
        QCOMPARE(session->token(), std::optional<QString>(token));
        QVERIFY(session->credentialStoreAvailable());
        QVERIFY(profile.signedIn());
        QCOMPARE(profile.nameLine().isEmpty(), false);
        QCOMPARE(await(auth.fetchCurrentUser()).value_or(User()).phone, u"13800138000"_s);
        // Writes still go to the credential store: a sign-out lasts into the next run.
        auth.logout();
        QVERIFY(session->waitForCredentialWrites());
        SessionStore::setReadDelayForTesting({});
        TestEnv::reopenStore();
        QVERIFY(!TestEnv::loadedToken());
    }

    // A sign-in or sign-out made before the first read answered decides the token; the read's
    // answer, coming later, does not bring the old one back.
    void signInBeforeTheAnswerWins()
    {
        TestEnv env;
        env.startService();
        QVERIFY(!signIn(env, u"13800138000"_s).isEmpty());
        if (!credentialStoreKeeps()) {
            QSKIP("no credential store here: the token lives in memory only");
        }
        TestEnv::reopenStore();
        SessionStore::setReadDelayForTesting(500ms);
        SessionStore *session = SessionStore::instance();
        AuthService auth;
        auth.logout();
        QVERIFY(session->isLoaded());
        QTest::qWait(1500);
        QVERIFY(!session->token());
        QVERIFY(session->waitForCredentialWrites());
        SessionStore::setReadDelayForTesting({});
        TestEnv::reopenStore();
        QVERIFY(!TestEnv::loadedToken());
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
