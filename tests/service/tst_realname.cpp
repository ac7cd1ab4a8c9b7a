/*
 * Takes the real-name verification page through its flow: loading the status, submitting a name
 * and ID number, and showing the masked result or the reason for a refusal. The full flow runs
 * against the local service after a phone sign-in, while FakeService supplies unusual answers and
 * records what was sent. Some tests await the controller's tasks directly, and one uses the plain
 * submit call to watch the submitting state. Without an account the page closes itself, and
 * without a token nothing is sent.
 */
#include "authservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "realnameverificationpagecontroller.h"
#include "sessionstore.h"
#include "testenv.h"
#include "tst_authservice_fake.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountTest;

namespace
{
// Requests a code and logs in with the one the service last issued for this phone, so the order of
// the two calls matters. It returns void because QVERIFY leaves the enclosing function without a
// value.
void signIn(LocalService *service, const QString &phone)
{
    AuthService auth;
    await(auth.sendVerificationCode(phone));
    const QVariantMap login = await(auth.phoneLogin(phone, QString::fromStdString(service->lastSmsCode(phone.toStdString()))));
    QVERIFY(login.value(u"success"_s).toBool());
}
}

class RealNameFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutAccountThePageClosesAtOnce()
    {
        TestEnv env;
        env.startService();
        RealNameVerificationPageController controller;
        QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);
        await(controller.loadVerificationStatusTask());
        QCOMPARE(popped.size(), 1);
        QVERIFY(!controller.isLoading());
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
    }

    void verifyThenTheCardShows_data()
    {
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<bool>("underage");
        // Digits 7 to 14 of an ID number are the birth date: 19900307 in the first row and
        // 20150601 in the second, who is under 18 until June 2033.
        QTest::addRow("adult") << u"110105199003071239"_s << false;
        QTest::addRow("under 18") << u"110105201506010016"_s << true;
    }

    void verifyThenTheCardShows()
    {
        QFETCH(QString, idNumber);
        QFETCH(bool, underage);
        TestEnv env;
        env.startService();
        signIn(env.service(), u"13600136100"_s);
        RealNameVerificationPageController controller;
        // Created before the first load, so it sees that load end. The count of one checked below
        // therefore leaves no room for a second change.
        QSignalSpy loading(&controller, &RealNameVerificationPageController::loadingChanged);
        await(controller.loadVerificationStatusTask());
        QVERIFY(!controller.isLoading());
        QVERIFY(!controller.isVerified());

        // A trailing blank passes validation and is not sent.
        controller.setName(u"张三 "_s);
        controller.setIdNumber(idNumber);
        controller.submitVerification();
        // The submission has begun by the time the call returns, but its answer needs the event
        // loop, so the state is still visible here.
        QVERIFY(controller.isSubmitting());
        QTRY_VERIFY(!controller.isSubmitting());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"实名认证成功"_s });
        QVERIFY(controller.isVerified());
        QCOMPARE(controller.verifiedName(), u"张*"_s);
        // The first three and last four digits stay readable, as in 110***********1239 for the
        // adult, which keeps the full length of 18.
        QCOMPARE(controller.verifiedIdNumber(), u"110***********"_s + idNumber.right(4));
        QCOMPARE(controller.isUnderage(), underage);
        // The reload after the submission did not bring the spinner back.
        QCOMPARE(loading.size(), 1);
        // The stored account now carries what the download gate reads.
        const std::optional<User> saved = User::fromJson(*AuthService::getSavedUserData());
        QVERIFY(saved);
        QCOMPARE(saved->realName, u"张*"_s);
        QVERIFY(saved->birthday);
    }

    void refusalShowsTheReason()
    {
        TestEnv env;
        env.startService();
        signIn(env.service(), u"13600136101"_s);
        RealNameVerificationPageController controller;
        await(controller.loadVerificationStatusTask());
        controller.setName(u"张三"_s);
        // The last digit is a checksum. The weighted sum of the first 17 digits is 190, which
        // leaves 3 when divided by 11 and calls for a 9, so ending in 0 is wrong.
        controller.setIdNumber(u"110105199003071230"_s);
        await(controller.submitVerificationTask());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"实名认证失败: Exception: 身份证号码校验失败，请检查后重新输入"_s });
        QVERIFY(!controller.isVerified());
        // The number stays in the form after the refusal, so the user can correct it instead of
        // typing it again.
        QCOMPARE(controller.idNumber(), u"110105199003071230"_s);
    }

    void unusualAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("200 success false") << 200 << json("{'success': false, 'error': '姓名不符'}") << u"实名认证失败: Exception: 姓名不符"_s;
        // Only a boolean true counts as success. The text 'true' is refused, and with no error
        // given the general message takes the place of the reason.
        QTest::addRow("200 success text") << 200 << json("{'success': 'true'}") << u"实名认证失败: Exception: 实名认证失败"_s;
        QTest::addRow("500 without error") << 500 << json("{}") << u"实名认证失败: Exception: 实名认证失败"_s;
        QTest::addRow("HTML") << 200 << QByteArray("<html></html>") << u"实名认证失败: the answer is not JSON"_s;
    }

    void unusualAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        TestEnv env;
        FakeService fake(status, body);
        SessionStore::instance()->setToken(u"t"_s);
        RealNameVerificationPageController controller;
        controller.setName(u" 李四 "_s);
        controller.setIdNumber(u"110105199003071239"_s);
        await(controller.submitVerificationTask());
        QCOMPARE(fake.requests.size(), 1);
        QCOMPARE(fake.requests.first().path, "/api/v1/realname/verify");
        QCOMPARE(fake.requests.first().authorization, "Bearer t");
        // The blanks on both sides of the name are removed before sending, and comparing the whole
        // object also rules out extra fields.
        QCOMPARE(QJsonDocument::fromJson(fake.requests.first().body).object(),
            (QJsonObject { { u"realName"_s, u"李四"_s }, { u"idNumber"_s, u"110105199003071239"_s } }));
        QVERIFY2(MessageQueue::instance()->texts().value(0).startsWith(message), qPrintable(MessageQueue::instance()->texts().value(0)));
        QVERIFY(!controller.isSubmitting());
    }

    // The fake service would answer with success, so the failure can only come from the check for
    // a token made before sending.
    void withoutTokenTheSubmissionFailsUnsent()
    {
        TestEnv env;
        FakeService fake(200, json("{'success': true}"));
        RealNameVerificationPageController controller;
        controller.setName(u"李四"_s);
        controller.setIdNumber(u"110105199003071239"_s);
        await(controller.submitVerificationTask());
        QVERIFY(fake.requests.isEmpty());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"实名认证失败: Exception: 用户未登录"_s });
    }
};

QTEST_GUILESS_MAIN(RealNameFlowTest)
#include "tst_realname.moc"
