/*
 * Checks the texts the invitation page builds and how the page behaves with nobody signed in. The
 * text cases call static functions of InvitationRewardsController or fill an InvitationResult by
 * hand, so they need no environment. The page case sets up TestEnv first, because building the
 * controller is enough to start loading, and then reads the outcome from the shared MessageQueue
 * and the captured diagnostics.
 */
#include "diagnostics.h"
#include "invitationrewardscontroller.h"
#include "invitationservice.h"
#include "messagequeue.h"
#include "platform.h"
#include "testenv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestInvitation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shareTextIsFiveLines()
    {
        const QString link = u"https://lumora.example/invite/ABCD1234"_s;
        // Spelled as UTF-8 bytes, so the emoji and the full-width punctuation are pinned byte for
        // byte.
        const QByteArray expected
            = "\xF0\x9F\x8E\xAE "
              "\xE9\x82\x80\xE8\xAF\xB7\xE4\xBD\xA0\xE5\x8A\xA0\xE5\x85\xA5Lumora\xE6\xB8\xB8\xE6\x88\x8F\xE5\xB9\xB3\xE5\x8F\xB0\xEF\xBC\x81\n"
              "\n"
              "\xE6\xB3\xA8\xE5\x86\x8C\xE5\x8D\xB3\xE5\x8F\xAF\xE8\x8E\xB7\xE5\xBE\x97\xE4\xB8\x80\xE5\xB9\xB4VIP\xE4\xBC\x9A\xE5\x91\x98\xEF\xBC\x8C\xE7\x95"
              "\x85\xE4\xBA\xAB\xE6\x89\x80\xE6\x9C\x89\xE6\xB8\xB8\xE6\x88\x8F\xEF\xBC\x81\n"
              "\n"
              "\xE7\x82\xB9\xE5\x87\xBB\xE9\x93\xBE\xE6\x8E\xA5\xE7\xAB\x8B\xE5\x8D\xB3\xE6\xB3\xA8\xE5\x86\x8C\xEF\xBC\x9A"
              "https://lumora.example/invite/ABCD1234";
        QCOMPARE(InvitationRewardsController::shareTextFor(link).toUtf8(), expected);
        // Splitting keeps empty parts, so three texts and the two blank lines between them make 5.
        QCOMPARE(InvitationRewardsController::shareTextFor(link).split(u'\n').size(), 5);
    }

    void figureText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("integer") << QJsonValue(730) << u"730"_s;
        QTest::addRow("zero") << QJsonValue(0) << u"0"_s;
        QTest::addRow("fraction") << QJsonValue(2.5) << u"2.5"_s;
        QTest::addRow("text as received") << QJsonValue(u"12"_s) << u"12"_s;
        // Undefined is what QJsonObject::value() returns for an absent key.
        QTest::addRow("missing key shows 0") << QJsonValue(QJsonValue::Undefined) << u"0"_s;
        QTest::addRow("null shows 0") << QJsonValue(QJsonValue::Null) << u"0"_s;
        // 2 to the power of 40 does not fit 32 bits, and default formatting of a double would turn
        // it into an exponent form.
        QTest::addRow("large count") << QJsonValue(qint64(1) << 40) << u"1099511627776"_s;
    }

    void figureText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(InvitationRewardsController::figureText(value), text);
    }

    void resultText()
    {
        InvitationResult ok;
        ok.success = true;
        ok.data = QJsonObject { { u"totalInvites"_s, 3 } };
        QCOMPARE(ok.toString(), uR"({success: true, data: {"totalInvites":3}})"_s);
        InvitationResult failed;
        failed.error = u"用户未登录"_s;
        QCOMPARE(failed.toString(), u"{success: false, error: 用户未登录}"_s);
    }

    void signedOutPage()
    {
        TestEnv env;
        // Capture has to run before the controller exists, since its construction sets off the
        // loading whose lines are checked below.
        Diagnostics::startCapture();
        InvitationRewardsController controller;
        QTRY_VERIFY(!controller.loading());
        // Statistics and list fail separately, and each failure posts its own prefixed message in
        // this order.
        QCOMPARE(MessageQueue::instance()->texts(), QStringList({ u"获取统计信息失败: 用户未登录"_s, u"获取邀请列表失败: 用户未登录"_s }));
        QVERIFY(!controller.hasStatistics());
        QVERIFY(!controller.hasLink());
        const QStringList lines = Diagnostics::captured();
        QVERIFY(lines.contains(u"邀请奖励页面 - 开始加载数据"_s));
        QVERIFY(lines.contains(u"邀请奖励页面 - Token验证结果: false, Token为空"_s));

        // Emptied so that the next comparison sees just what createInvitation() posts, which
        // carries no prefix.
        MessageQueue::instance()->clear();
        controller.createInvitation();
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList({ u"用户未登录"_s }));
        QVERIFY(!controller.hasLink());
        Diagnostics::stopCapture();

        // Without a link there is nothing to copy or share.
        QSignalSpy share(&controller, &InvitationRewardsController::shareDialogRequested);
        controller.shareInvitation();
        QCOMPARE(share.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInvitation)
#include "tst_invitation.moc"
