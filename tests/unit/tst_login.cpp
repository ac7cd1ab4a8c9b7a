/*
 * Checks what the login page does before anything is sent: how typed text is reduced to digits,
 * and how incomplete input is refused. Both data-driven tests feed the two setters of
 * LoginPageController; the second then asks for a code or signs in and looks at the shared
 * MessageQueue, the busy signal and the countdown.
 */
#include "loginpagecontroller.h"
#include "messagequeue.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class LoginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldsKeepOnlyDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addRow("plain") << u"13800138000"_s << u"13800138000"_s << u"138001"_s;
        QTest::addRow("pasted with blanks and dashes") << u" 138-0013 8000 "_s << u"13800138000"_s << u"138001"_s;
        QTest::addRow("letters") << u"abc1d2e3"_s << u"123"_s << u"123"_s;
        // Full-width digits are digits too, and they come out as their ASCII forms.
        QTest::addRow("full-width digits") << u"１３８００１３８０００"_s << u"13800138000"_s << u"138001"_s;
        QTest::addRow("one digit too many") << u"138001380001"_s << u"13800138000"_s << u"138001"_s;
        // Filtering comes before cutting: 8613800138000 is left, of which the phone keeps the
        // first 11 digits and the code the first 6. The country code is not taken off.
        QTest::addRow("country code") << u"+86 138 0013 8000"_s << u"86138001380"_s << u"861380"_s;
        QTest::addRow("nothing usable") << u"电话：--"_s << QString() << QString();
    }

    void fieldsKeepOnlyDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        TestEnv env;
        LoginPageController controller;
        QSignalSpy phoneChanged(&controller, &LoginPageController::phoneChanged);
        controller.setPhone(typed);
        controller.setCode(typed);
        QCOMPARE(controller.phone(), phone);
        QCOMPARE(controller.code(), code);
        // The field is told even when nothing it may hold changed, so it drops what was typed.
        QCOMPARE(phoneChanged.size(), 1);
    }

    void incompleteInputSendsNothing_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("asksForCode");
        QTest::addColumn<QString>("message");
        QTest::addRow("code for ten digits") << u"1380013800"_s << QString() << true << u"请输入正确的手机号码"_s;
        // Eleven digits are not enough: the second digit is checked as well.
        QTest::addRow("code for 1 then 2") << u"12800138000"_s << QString() << true << u"请输入正确的手机号码"_s;
        QTest::addRow("sign-in without code") << u"13800138000"_s << QString() << false << u"请填写完整信息"_s;
        QTest::addRow("sign-in without number") << QString() << u"123456"_s << false << u"请填写完整信息"_s;
    }

    // No service runs here: a request would fail with a network error, not these texts.
    void incompleteInputSendsNothing()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(bool, asksForCode);
        QFETCH(QString, message);
        TestEnv env;
        LoginPageController controller;
        controller.setPhone(phone);
        controller.setCode(code);
        // Created after the fields are filled, so it counts changes caused by the request alone.
        QSignalSpy busy(&controller, &LoginPageController::busyChanged);
        if (asksForCode) {
            controller.sendVerificationCode();
        } else {
            controller.login();
        }
        // Read without running the event loop, so the refusal has to be posted within the call
        // itself.
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { message });
        QCOMPARE(busy.size(), 0);
        // A refused request must not start the countdown, or the user would have to wait before
        // correcting the number.
        QVERIFY(!controller.isCountingDown());
        QCOMPARE(controller.codeButtonText(), u"获取验证码"_s);
    }
};

QTEST_GUILESS_MAIN(LoginTest)
#include "tst_login.moc"
