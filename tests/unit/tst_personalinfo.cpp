/*
 * Checks PersonalInfoController from two sides: its phone and membership texts are called directly
 * with fixed inputs, and its loading, editing, sign-out and avatar paths run while the service
 * can't be reached. Tests that build a controller first create a TestEnv, then seed the shared
 * stores, because the controller starts loading when it is constructed. Results are read back from
 * the controller, from the account kept under user_data, from the message queue and from
 * navigation signals. Loading finishes through the event loop, so tests wait for loaded() before
 * they act.
 */
#include "appsettings.h"
#include "imagepicker.h"
#include "messagequeue.h"
#include "navigation.h"
#include "personalinfocontroller.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The expectations below derive from these values: id 7 is shown as 100007, the phone as
// 138****8000, and the absence of a vipExpiry key makes the level 4 membership permanent.
const QString Account = uR"({"id":7,"username":"xinghe","nickname":"星河","phone":"13800138000","bio":"旧简介","isVip":true,"vipLevel":4})"_s;

QJsonObject storedAccount()
{
    // Reads the preference itself rather than the controller's copy, so a test can tell a change
    // on the page from a change in storage. A missing or malformed value gives an empty object.
    return QJsonDocument::fromJson(PreferenceStore::instance()->getString(u"user_data"_s).valueOr({}).toUtf8()).object();
}

// Signed in with the service out of reach: the page shows the stored account.
void signInWithoutService()
{
    // Nothing is expected to listen on this loopback port, so a request ends in a network failure
    // without depending on an outside host.
    AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
    SessionStore::instance()->setToken(u"t"_s);
    PreferenceStore::instance()->setString(u"user_data"_s, Account);
}
}

class TestPersonalInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and data row, even one that a failed check ended early, so a
    // picker installed by one test can't answer in the next.
    void cleanup() { ImagePicker::setPickerForTesting({}); }

    // Masking depends on a length of exactly eleven: 13812348000 keeps its first three and last
    // four characters and becomes 138****8000. Ten or thirteen characters come back unchanged, and
    // an empty number gives the "not bound" text.
    void maskPhoneNumber_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::addRow("eleven digits") << u"13812348000"_s << u"138****8000"_s;
        QTest::addRow("empty") << QString() << u"未绑定"_s;
        QTest::addRow("thirteen characters") << u"+861381234800"_s << u"+861381234800"_s;
        QTest::addRow("ten digits") << u"1381234800"_s << u"1381234800"_s;
    }

    void maskPhoneNumber()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        QCOMPARE(PersonalInfoController::maskPhoneNumber(phone), shown);
    }

    // Remaining time is cut down to whole days, and the wording changes between seven and eight of
    // them. 7 days 23 hours still counts as 7, exactly 8 days switches to a date without leading
    // zeros, and 13 hours gives 0. The +08:00 row is 17:00 UTC on March 4, the same instant as the
    // "3 days 5 hours" row, so it must read the same.
    void vipStatusText_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("text");
        // now: 2025-03-01 12:00 UTC
        QTest::addRow("permanent") << QString() << u"永久会员"_s;
        QTest::addRow("3 days 5 hours") << u"2025-03-04T17:00:00Z"_s << u"3天后到期"_s;
        QTest::addRow("7 days 23 hours") << u"2025-03-09T11:00:00Z"_s << u"7天后到期"_s;
        QTest::addRow("8 days") << u"2025-03-09T12:00:00Z"_s << u"2025/3/9到期"_s;
        QTest::addRow("30 days") << u"2025-03-31T12:00:00Z"_s << u"2025/3/31到期"_s;
        QTest::addRow("under a day") << u"2025-03-02T01:00:00Z"_s << u"0天后到期"_s;
        QTest::addRow("other zone, same instant") << u"2025-03-05T01:00:00+08:00"_s << u"3天后到期"_s;
    }

    void vipStatusText()
    {
        QFETCH(QString, expiry);
        QFETCH(QString, text);
        QJsonObject json { { u"isVip"_s, true }, { u"vipLevel"_s, 2 } };
        // A permanent membership is expressed by leaving the key out, not by sending an empty
        // string.
        if (!expiry.isEmpty()) {
            json.insert(u"vipExpiry"_s, expiry);
        }
        const std::optional<User> user = User::fromJson(json);
        QVERIFY(user);
        // Passing the current time in keeps the day counts independent of the clock of the
        // machine.
        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(PersonalInfoController::vipStatusTextAt(*user, now), text);
    }

    void noStoredAccountGoesToLogin()
    {
        TestEnv env;
        // The spy has to exist before the controller, otherwise a request made early in the load
        // could be missed.
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);
        PersonalInfoController controller;
        QTRY_COMPARE(cleared.size(), 1);
        QCOMPARE(cleared.first().at(1).toUrl(), Navigation::instance()->routeUrl(u"/login"_s));
        QVERIFY(!controller.loaded());
    }

    void unreachableServiceShowsTheStoredAccount()
    {
        TestEnv env;
        signInWithoutService();
        PersonalInfoController controller;
        // The failed request has to come back before the stored account is shown, so this wait
        // keeps the event loop turning.
        QTRY_VERIFY(controller.loaded());
        QCOMPARE(controller.user().displayName(), u"星河"_s);
        QCOMPARE(controller.nickname(), u"星河"_s);
        QCOMPARE(controller.phoneText(), u"138****8000"_s);
        QCOMPARE(controller.displayIdText(), u"100007"_s);
        QVERIFY(controller.vipActive());
        QCOMPARE(controller.vipLevelText(), u"VIP4"_s);
        QCOMPARE(controller.vipStatusText(), u"永久会员"_s);
        QCOMPARE(controller.vipFirstColor(), QColor(0x9932CC));
        QCOMPARE(controller.vipSecondColor(), QColor(0x8A2BE2));

        // The warning may arrive later than the loaded state, hence a second wait instead of a
        // direct comparison.
        QTRY_COMPARE(MessageQueue::instance()->text(), u"数据可能不是最新的，建议重新登录"_s);
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Warning));
        QCOMPARE(MessageQueue::instance()->actionText(), u"重新登录"_s);
        // The action asks for the sign-out confirmation; it does not sign out by itself.
        QSignalSpy confirm(&controller, &PersonalInfoController::logoutConfirmationRequested);
        MessageQueue::instance()->triggerAction();
        QCOMPARE(confirm.size(), 1);
        QVERIFY(SessionStore::instance()->token().has_value());
    }

    void unreadableStoredAccountKeepsTheSpinner()
    {
        TestEnv env;
        // Valid JSON, but an array instead of an object. This is a different case from a missing
        // account: the page neither loads nor goes to the login route.
        PreferenceStore::instance()->setString(u"user_data"_s, u"[1,2]"_s);
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);
        PersonalInfoController controller;
        QCoreApplication::processEvents();
        QVERIFY(!controller.loaded());
        QCOMPARE(cleared.size(), 0);
    }

    void nickname_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // An empty message means that the edit must end silently.
        QTest::addColumn<QString>("message");
        // The edit goes to the service first; out of reach, nothing changes here either.
        QTest::addRow("new nickname, service out of reach") << u"  新名字 "_s << u"星河"_s << u"更新失败，请重试"_s;
        QTest::addRow("only blanks") << u"   "_s << u"星河"_s << QString();
        QTest::addRow("unchanged") << u"星河"_s << u"星河"_s << QString();
    }

    void nickname()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TestEnv env;
        signInWithoutService();
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);

        // True is returned even for blank or unchanged input and before the service has answered,
        // so it doesn't mean that the nickname was saved. A failed update is reported later
        // through the message queue.
        QVERIFY(controller.saveNickname(typed));
        // Checked before the event loop runs again: the new name must not be written ahead of the
        // service's answer. The same check is repeated after the failure message.
        QCOMPARE(storedAccount().value(u"nickname"_s).toString(), stored);
        // The other keys of the stored account are untouched.
        QCOMPARE(storedAccount().value(u"bio"_s).toString(), u"旧简介"_s);
        QCOMPARE(storedAccount().value(u"vipLevel"_s).toInt(), 4);
        if (message.isEmpty()) {
            QVERIFY(MessageQueue::instance()->texts().isEmpty());
        } else {
            // Looks for the message among the others because the stale-data notice of the load may
            // still join the queue after it was cleared.
            QTRY_VERIFY(MessageQueue::instance()->texts().contains(message));
            QCOMPARE(controller.nickname(), stored);
            QCOMPARE(storedAccount().value(u"nickname"_s).toString(), stored);
        }
        QCOMPARE(popped.size(), 0);
    }

    // Clearing the bio is an edit like any other: out of reach, it is not claimed.
    void bioClearedWithoutService()
    {
        TestEnv env;
        signInWithoutService();
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QSignalSpy popped(Navigation::instance(), &Navigation::popRequested);
        // Blanks count as a request to empty the bio and reach the service, whereas a blank
        // nickname is dropped without a message.
        QVERIFY(controller.saveBio(u"  "_s));
        QTRY_VERIFY(MessageQueue::instance()->texts().contains(u"更新失败，请重试"_s));
        QCOMPARE(storedAccount().value(u"bio"_s).toString(), u"旧简介"_s);
        QCOMPARE(controller.user().bio, u"旧简介"_s);
        QCOMPARE(popped.size(), 0);
    }

    void editWithoutStoredAccountKeepsTheDialogOpen()
    {
        TestEnv env;
        signInWithoutService();
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        // The account disappears after the page has loaded, so the controller still holds a user
        // but storage has nothing to update. Both saves must then return false and stay silent.
        PreferenceStore::instance()->remove(u"user_data"_s);
        QVERIFY(!controller.saveNickname(u"新名字"_s));
        QVERIFY(!controller.saveBio(u"新简介"_s));
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
    }

    void signOutKeepsEverythingElse()
    {
        TestEnv env;
        signInWithoutService();
        PreferenceStore *store = PreferenceStore::instance();
        // These keys stand beside the account in the same store. Sign-out has to remove user_data
        // and the token without emptying the rest.
        store->setStringList(u"favorites"_s, { u"1"_s });
        store->setBool(u"youth_mode_enabled"_s, true);
        store->setString(u"parental_password"_s, u"digest"_s);
        store->setString(u"downloading_items"_s, u"[]"_s);
        store->setBool(u"app_theme"_s, false);
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QSignalSpy cleared(Navigation::instance(), &Navigation::clearAndOpenRequested);

        // The checks that follow don't turn the event loop, so sign-out must have cleared the
        // state, asked for navigation and queued its message by the time this call returns.
        controller.confirmLogout();
        QVERIFY(!SessionStore::instance()->token().has_value());
        QVERIFY(!store->contains(u"user_data"_s));
        QCOMPARE(store->getStringList(u"favorites"_s).valueOr({}), QStringList { u"1"_s });
        QVERIFY(store->getBool(u"youth_mode_enabled"_s).valueOr(false));
        QVERIFY(store->contains(u"parental_password"_s));
        QVERIFY(store->contains(u"downloading_items"_s));
        // The fallback is the opposite of the stored value, so a deleted key fails here instead of
        // passing as false.
        QVERIFY(!store->getBool(u"app_theme"_s).valueOr(true));
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(cleared.first().at(1).toUrl(), Navigation::instance()->routeUrl(u"/login"_s));
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"已成功退出登录"_s });
    }

    void pickingNothingUploadsNothing()
    {
        TestEnv env;
        signInWithoutService();
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        // The load's own notice about stale data follows on the next turn of the event loop;
        // let it come before the queue is emptied, so that only the pick is judged.
        QCoreApplication::processEvents();
        MessageQueue::instance()->clear();
        // An empty optional is the picker's way of saying that no picture was chosen.
        ImagePicker::setPickerForTesting([] {
            return std::optional<QString>();
        });
        controller.pickImage();
        QCoreApplication::processEvents();
        QVERIFY(MessageQueue::instance()->texts().isEmpty());

        // A picture chosen after the sign-in state is gone is not sent.
        SessionStore::instance()->clearToken();
        ImagePicker::setPickerForTesting([] {
            return std::optional<QString>(u"/tmp/a.jpg"_s);
        });
        controller.pickImage();
        QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"请先登录"_s });
    }

    // A file far larger than any avatar is refused before it is read or sent. With nothing
    // listening, a sent request would end in a network failure instead.
    void hugeFileIsNotRead()
    {
        TestEnv env;
        signInWithoutService();
        QTemporaryDir dir;
        QFile file(dir.filePath(u"huge.jpg"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte more than 64 * 1024 * 1024 = 67,108,864, so the size check has to catch the
        // smallest excess.
        QVERIFY(file.resize(64 * 1024 * 1024 + 1)); // sparse: nothing is written
        file.close();
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        // Blocks until the upload coroutine has finished, so its message can be compared without a
        // retry.
        QCoro::waitFor(controller.uploadAvatar(file.fileName()));
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"头像上传失败: 图片文件超过64 MB"_s });
        QVERIFY(MessageQueue::instance()->isSelectable());
        // Comparing parsed objects ignores key order and spacing; a changed avatar or other field
        // would still show up.
        QCOMPARE(storedAccount(), QJsonDocument::fromJson(Account.toUtf8()).object());
    }
};

QTEST_GUILESS_MAIN(TestPersonalInfo)
#include "tst_personalinfo.moc"
