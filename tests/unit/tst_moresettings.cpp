/*
 * Checks the notification switches and the signed-out path of account deletion. The switch test
 * compares the static row and section descriptions, then the on/off states held by one
 * NotificationSettingsController and by a second one built later; the deletion test follows the
 * reply through MessageQueue and Navigation.
 */
#include "messagequeue.h"
#include "moresettingscontroller.h"
#include "navigation.h"
#include "notificationsettingscontroller.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMoreSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchesStartOnAndAreIndependent()
    {
        QStringList titles;
        QStringList sections;
        for (const QVariant &row : NotificationSettingsController::switches()) {
            titles.append(row.toMap().value(u"title"_s).toString());
        }
        for (const QVariant &section : NotificationSettingsController::sections()) {
            // Joining title and count lets one comparison cover both; the counts 1, 3 and 2 add up
            // to the six switches.
            sections.append(u"%1:%2"_s.arg(section.toMap().value(u"title"_s).toString()).arg(section.toMap().value(u"count"_s).toInt()));
        }
        QCOMPARE(titles, QStringList({ u"启用推送通知"_s, u"游戏更新"_s, u"优惠活动"_s, u"好友动态"_s, u"声音"_s, u"震动"_s }));
        QCOMPARE(sections, QStringList({ u"推送通知:1"_s, u"通知类型:3"_s, u"通知方式:2"_s }));

        {
            NotificationSettingsController screen;
            // The parentheses matter: they mean six times true, while braces would be taken as a
            // list of two elements.
            QCOMPARE(screen.states(), QList<bool>(6, true));
            // Switching push notifications off leaves the other five as they are.
            screen.setOn(0, false);
            screen.setOn(4, false);
            QCOMPARE(screen.states(), QList<bool>({ false, true, true, true, false, true }));
        }
        // Every opening starts with all six on, whatever was set before.
        NotificationSettingsController reopened;
        QCOMPARE(reopened.states(), QList<bool>(6, true));
    }

    void deletionSignedOut()
    {
        TestEnv env;
        MoreSettingsController controller;
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);
        controller.requestAccountDeletion();
        QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"User not authenticated"_s });
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Failure));
        // Looked at after the message has arrived, so the failure is already handled and still has
        // not sent the user away from the page.
        QCOMPARE(cleared.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMoreSettings)
#include "tst_moresettings.moc"
