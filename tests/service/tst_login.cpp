/*
 * Drives the login page's controller against a running local service, or a fake with a fixed
 * answer, and checks what the user would notice: button states, messages, navigation and whether a
 * session exists. Each test sets up TestEnv first, then a service, then the controller. Codes come
 * straight from the service, so one must have been requested before it is read. Messages and
 * navigation go through shared instances, which is why spies are attached before the action they
 * watch.
 */
#include "appsettings.h"
#include "authservice.h"
#include "localservice.h"
#include "loginpagecontroller.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "testenv.h"
#include "tst_authservice_fake.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountTest;

namespace
{
// Looks the number up exactly as given, so it must be the plain digits without blanks.
QString codeFor(LocalService *service, const QString &phone)
{
    return QString::fromStdString(service->lastSmsCode(phone.toStdString()));
}
}

class LoginFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInWithTheCodeTheServiceSent_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("closes");
        // No screen below (after a sign-out cleared the stack): the main frame replaces it.
        QTest::addRow("nothing to go back to") << QVariantMap() << false;
        // With canPop the page closes itself and returns to the screen below it.
        QTest::addRow("canPop argument") << QVariantMap { { u"canPop"_s, true } } << true;
    }

    void signInWithTheCodeTheServiceSent()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, closes);
        TestEnv env;
        env.startService();
        LoginPageController controller;
        controller.setArguments(arguments);
        const QString phone = u"13600136000"_s;
        // Typed with blanks, while the code is later looked up under the bare digits; this only
        // works if the controller strips them.
        controller.setPhone(u" 136 0013 6000"_s);

        QSignalSpy countdown(&controller, &LoginPageController::countdownChanged);
        // The plain call returns at once, so the busy state can be seen; awaiting the task form
        // would only return once it is over.
        controller.sendVerificationCode();
        // While the request is under way neither button can be used.
        QVERIFY(controller.isBusy());
        QVERIFY(!controller.isCodeButtonEnabled());
        QVERIFY(!controller.isLoginEnabled());
        QTRY_VERIFY(controller.isCountingDown());
        QVERIFY(!controller.isBusy());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"验证码发送成功"_s });
        QCOMPARE(controller.codeButtonText(), u"60s"_s);
        QVERIFY(!controller.isCodeButtonEnabled());
        QVERIFY(controller.isLoginEnabled());
        // At 5 ms a tick the sixty steps take about a third of a second, well inside the time
        // QTRY_VERIFY waits.
        controller.setTickIntervalForTesting(5);
        // Sixty ticks later the button is back; the label went 60s, 59s, ... 1s on the way.
        QTRY_VERIFY(!controller.isCountingDown());
        QCOMPARE(controller.codeButtonText(), u"获取验证码"_s);
        QVERIFY(controller.isCodeButtonEnabled());
        // One change when the countdown starts at 60, then one for each of the sixty ticks down to
        // 0.
        QCOMPARE(countdown.size(), 61);

        const QString code = codeFor(env.service(), phone);
        QCOMPARE(code.size(), 6);
        controller.setCode(code);
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);
        await(controller.loginTask());
        QVERIFY(AuthService::isLoggedIn());
        QCOMPARE(MessageQueue::instance()->texts().last(), u"登录成功！"_s);
        if (closes) {
            QCOMPARE(popped.size(), 1);
            // The page hands true back to the screen that opened it.
            QCOMPARE(popped.first().first().toBool(), true);
            QCOMPARE(replaced.size(), 0);
        } else {
            QCOMPARE(replaced.size(), 1);
            QCOMPARE(replaced.first().at(1).toUrl(), Navigation::instance()->routeUrl(u"/home"_s));
            QCOMPARE(popped.size(), 0);
        }
    }

    void refusalsKeepTheFields()
    {
        TestEnv env;
        env.startService();
        LoginPageController controller;
        controller.setPhone(u"13600136001"_s);
        // No code was ever requested for this number, so the service refuses whatever is entered.
        controller.setCode(u"000000"_s);
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        await(controller.loginTask());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"请先获取验证码"_s });
        QCOMPARE(controller.phone(), u"13600136001"_s);
        QCOMPARE(controller.code(), u"000000"_s);
        QVERIFY(!controller.isBusy());
        QVERIFY(!AuthService::isLoggedIn());
        QCOMPARE(replaced.size(), 0);
    }

    void failedCodeRequestStartsNoCountdown()
    {
        TestEnv env;
        FakeService fake(500, "{}");
        LoginPageController controller;
        controller.setPhone(u"13800138000"_s);
        await(controller.sendVerificationCodeTask());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"发送失败"_s });
        QVERIFY(!controller.isCountingDown());
        // After a failure the user can try again at once, with no minute to wait.
        QVERIFY(controller.isCodeButtonEnabled());
    }

    void pendingDeletionOffersRecoveryThenSignsIn()
    {
        TestEnv env;
        // Declared ahead of the service because its clock reads this by reference and must not
        // outlive it.
        std::atomic<qint64> skippedSeconds = 0;
        LocalService::Options options;
        options.clock = [&skippedSeconds] {
            return std::chrono::system_clock::now() + std::chrono::seconds(skippedSeconds.load());
        };
        LocalService service(options);
        QVERIFY(service.start() > 0);
        AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));
        const QString phone = u"13500135002"_s;
        {
            // Prepares the account without the page: signs in, which creates it, and then asks for
            // its deletion.
            AuthService auth;
            await(auth.sendVerificationCode(phone));
            QVERIFY(await(auth.phoneLogin(phone, codeFor(&service, phone))).value(u"success"_s).toBool());
            QVERIFY(await(auth.requestAccountDeletion()).value(u"success"_s).toBool());
        }
        // Moves past the one-minute limit, or the page's own request for a code would be refused.
        skippedSeconds = 61;

        LoginPageController controller;
        controller.setPhone(phone);
        await(controller.sendVerificationCodeTask());
        controller.setCode(codeFor(&service, phone));
        // Removes the message about the sent code, so the empty queue checked below speaks for the
        // login alone.
        MessageQueue::instance()->clear();
        QSignalSpy dialog(&controller, &LoginPageController::recoveryDialogRequested);
        await(controller.loginTask());
        QCOMPARE(dialog.size(), 1);
        // The dialog is the whole answer: no message, nothing stored.
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!PreferenceStore::instance()->contains(u"user_data"_s));

        // Recovers the account and signs in with the phone and code still in the fields; the
        // refused login hasn't used the code up.
        controller.recoverAndLogin();
        QVERIFY(controller.isBusy());
        QTRY_VERIFY(AuthService::isLoggedIn());
        QTRY_VERIFY(!controller.isBusy());
        QCOMPARE(MessageQueue::instance()->texts(), (QStringList { u"账号已恢复"_s, u"登录成功！"_s }));
        service.stop();
    }

    void recoveryWithoutARefusalReportsIt()
    {
        TestEnv env;
        env.startService();
        LoginPageController controller;
        // No login was refused beforehand, so there is no recovery token to send; the error must
        // be shown and the page left usable.
        await(controller.recoverAndLoginTask());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"User not authenticated"_s });
        QVERIFY(!controller.isBusy());
    }
};

QTEST_GUILESS_MAIN(LoginFlowTest)
#include "tst_login.moc"
