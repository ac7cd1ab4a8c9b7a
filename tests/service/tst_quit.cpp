#include "authservice.h"
#include "sessionstore.h"
#include "startup.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// What happens between the window's close and the end of the process.
class TestQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "退出登录" and the window closed at once: the program's own end (the one main runs) waits
    // for the token's removal, so the next start is signed out.
    void signOutThenQuit()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        SessionStore *store = SessionStore::instance();
        if (!store->credentialStoreAvailable()) {
            QSKIP("no credential store here: the token lives in memory only");
        }
        QVERIFY(store->waitForCredentialWrites());

        AuthService auth;
        auth.logout();
        // The close of the last window ends the event loop before the credential store answers.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(Startup::exec(), 0);
        // Nothing may be left on its way when the process would end here.
        QVERIFY(store->waitForCredentialWrites(std::chrono::milliseconds(0)));

        TestEnv::reopenStore();
        QVERIFY(!TestEnv::loadedToken());
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!AuthService::getSavedUserData());
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
