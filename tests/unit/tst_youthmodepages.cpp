/*
 * Plays the part of the QML pages for the splash screen, the youth-mode gate and the youth-mode
 * settings: it calls their controllers, answers their dialogs and reports pages as closed. Results
 * are read from the preference store, the message queue and spies on Navigation. These are shared
 * singletons, so a test that uses the store creates TestEnv first, then the fake clock if time
 * matters, then the stored values, and the controllers last. Some steps continue in a posted
 * event, which the test has to deliver before it looks at the result.
 */
#include "diagnostics.h"
#include "messagequeue.h"
#include "navigation.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "splashscreencontroller.h"
#include "testenv.h"
#include "youthmodesettingscontroller.h"
#include "youthmodeverificationcontroller.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The clock and usage_start_time count in milliseconds, whereas total_usage_today and
// daily_time_limit are stored in minutes. These constants serve the millisecond side.
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;

// printf '%s' '123456PlumTwigHash917' | sha256sum
const QString Digest123456 = u"3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29"_s;

// Wall and monotonic time under the test's hand; the service instance goes with it.
class FakeClock
{
public:
    FakeClock()
        : m_wall(QDateTime(QDate(2024, 3, 7), QTime(10, 0)).toMSecsSinceEpoch())
    {
        // The instance goes before the clock is replaced, so that no service made under the
        // previous clock lives on into this test.
        ParentalControlService::resetInstanceForTesting();
        // Both functions read the same member, so wall and monotonic time can't drift apart in
        // these tests. They capture this, which ties them to the lifetime of the object.
        ParentalControlService::setClockForTesting({ [this] {
                                                        return m_wall;
                                                    },
            [this] {
                return m_wall;
            } });
    }
    // The two functions point into this object, so they are taken out before it disappears.
    // Controllers declared after the clock are destroyed before this runs.
    ~FakeClock()
    {
        ParentalControlService::setClockForTesting({});
        ParentalControlService::resetInstanceForTesting();
    }
    // A copy would have its own time, while the installed functions went on reading the original.
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    // Moves the time and triggers nothing. A countdown notices the change when the test calls
    // tick().
    void advance(qint64 ms) { m_wall += ms; }
    [[nodiscard]] qint64 wall() const { return m_wall; }

private:
    qint64 m_wall;
};

PreferenceStore *store()
{
    return PreferenceStore::instance();
}

// Writes straight to the store, so it has to run before a controller loads or starts. Without a
// password the key is left absent, which is a different state from an empty one.
void storeYouthMode(bool withPassword)
{
    store()->setBool(u"youth_mode_enabled"_s, true);
    if (withPassword) {
        store()->setString(u"parental_password"_s, Digest123456);
    }
}

// The page's answer to the dialog the controller is waiting for, then the step that follows it.
void answerPassword(YouthModeSettingsController &controller, const std::optional<QString> &answer)
{
    // QVERIFY leaves this helper and not the calling test: the failure is recorded, but the caller
    // carries on with its next line.
    QVERIFY(controller.isWaitingForDialog());
    // No value means that the dialog was dismissed. An empty string would still be an answer.
    if (answer) {
        controller.answerPasswordDialog(*answer);
    } else {
        controller.dismissPasswordDialog();
    }
    // The controller takes its next step in a posted event. Without this call the messages and the
    // stored values would still be those from before the answer.
    QCoreApplication::sendPostedEvents();
}

QStringList messages()
{
    return MessageQueue::instance()->texts();
}

// The arguments of the signal are the request's id, the page address and the page's properties.
// For a missing signal or another page a marker map is returned, so the caller's comparison fails
// with readable output and last() is never called on an empty spy.
QVariantMap replacedWith(const QSignalSpy &spy, const QString &page)
{
    if (spy.isEmpty() || spy.last().at(1).toUrl() != Navigation::instance()->pageUrl(page)) {
        return { { u"wrong page"_s, true } };
    }
    return spy.last().at(2).toMap();
}
}

class TestYouthModePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- The splash screen's youth-mode branch ---

    void splashOpensTheGateWhateverTheTimeLeft_data()
    {
        QTest::addColumn<qint64>("usedToday");
        QTest::addRow("time left") << qint64(0);
        // 500 minutes are far over the default limit of 120, and the gate still has to open: it is
        // the gate that deals with the used-up time, not the splash screen.
        QTest::addRow("time used up") << qint64(500);
    }

    void splashOpensTheGateWhateverTheTimeLeft()
    {
        QFETCH(qint64, usedToday);
        TestEnv env;
        storeYouthMode(true);
        // The total belongs to the stored day. With another day here, the splash screen would
        // clear the 500 minutes and both rows would test the same thing.
        store()->setString(u"last_usage_date"_s, ParentalControlService::todayKey());
        store()->setInt(u"total_usage_today"_s, usedToday);
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        // Created on the heap so that it can be deleted in the middle of the test, before the gate
        // reports back.
        auto *splash = new SplashScreenController;
        splash->start();
        // The splash screen runs in real time, so the wait is longer than the usual five seconds
        // of the macro.
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 6000);
        QCOMPARE(replaced.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"YouthModeVerificationPage"_s));

        // The gate closes after the splash screen is gone; its line is still written.
        delete splash;
        // Capturing starts after the deletion, so the list holds the line written on closing and
        // none from the start.
        Diagnostics::startCapture();
        // The first signal argument is the id of the request and links this result to it. The
        // empty result is what appears as null in the line.
        Navigation::instance()->reportClosed(replaced.first().at(0).toInt(), {});
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Diagnostics::stopCapture(), QStringList({ u"DEBUG: 青少年模式验证返回结果: null"_s }));
    }

    void splashStartsTheNewDay()
    {
        TestEnv env;
        storeYouthMode(false);
        // A stored day other than today marks the 500 minutes as old. By the time the next page is
        // requested, the total is 0 and today's key is stored.
        store()->setString(u"last_usage_date"_s, u"2000-1-1"_s);
        store()->setInt(u"total_usage_today"_s, 500);
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        SplashScreenController splash;
        splash.start();
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 6000);
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), ParentalControlService::todayKey());
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 0);
    }

    // --- The gate ---

    void gateWithoutPeriodShowsTheWholeAllowance()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        YouthModeVerificationController gate;
        // Nothing has been worked out before start(), so the text stays at zero even though the
        // whole allowance is left.
        QCOMPARE(gate.remainingText(), u"00:00:00"_s);
        gate.start();
        QVERIFY(!gate.timeExceeded());
        // No limit is stored, so the default of 120 minutes applies.
        QCOMPARE(gate.remainingText(), u"02:00:00"_s);
        QVERIFY(gate.countdownRunning());
        clock.advance(5 * Second);
        // Five seconds have passed, but without a stored usage_start_time no period is open and
        // nothing is deducted. The countdown runs all the same.
        gate.tick();
        QCOMPARE(gate.remainingText(), u"02:00:00"_s);
    }

    void countdownEndsOnTheUsedUpCard()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
        // A period opened 119 minutes and 58 seconds ago leaves 2 seconds of the 120 minutes. The
        // total for the day is left unset, so the open period alone uses up the time.
        store()->setInt(u"usage_start_time"_s, clock.wall() - 119 * Minute - 58 * Second);
        YouthModeVerificationController gate;
        gate.start();
        QCOMPARE(gate.remainingSeconds(), 2);
        QVERIFY(gate.countdownRunning());

        clock.advance(Second);
        // tick() is called by hand, so the test does not depend on a real timer. One second left
        // still counts as time left.
        gate.tick();
        QCOMPARE(gate.remainingText(), u"00:00:01"_s);
        QVERIFY(!gate.timeExceeded());
        QVERIFY(gate.countdownRunning());

        clock.advance(Second);
        // Exactly zero counts as used up, and the same tick that finds this stops the countdown.
        gate.tick();
        QVERIFY(gate.timeExceeded());
        QCOMPARE(gate.remainingSeconds(), 0);
        QVERIFY(!gate.countdownRunning());

        // The continue button is gone; a late press starts nothing.
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        gate.continueInYouthMode();
        QCOMPARE(replaced.size(), 0);
    }

    void usedUpDayStartsNoCountdown()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
        // Exactly the default limit, so the boundary itself already closes the day: reaching 120
        // is enough, and it need not be exceeded.
        store()->setInt(u"total_usage_today"_s, 120);
        YouthModeVerificationController gate;
        gate.start();
        QVERIFY(gate.timeExceeded());
        QVERIFY(!gate.countdownRunning());
    }

    void continueStartsThePeriodInYouthMode()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
        store()->setInt(u"total_usage_today"_s, 20);
        YouthModeVerificationController gate;
        gate.start();
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        Diagnostics::startCapture();
        gate.continueInYouthMode();
        // The second call stands for a double press. It must add no log line and no second page
        // request, and the captured list and the spy's size below prove both.
        gate.continueInYouthMode();
        QCOMPARE(Diagnostics::stopCapture(),
            QStringList({ u"DEBUG: 继续使用青少年模式"_s, u"DEBUG: 当前已使用时间: 20分钟, 限制时间: 120分钟"_s, u"DEBUG: 已开始计时"_s,
                u"DEBUG: 直接导航到MainPage"_s }));
        // The period starts at the moment of the press. The 20 minutes used earlier stay in the
        // daily total and are not folded into the start time.
        QCOMPARE(store()->getInt(u"usage_start_time"_s).value(), clock.wall());
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replacedWith(replaced, u"MainPage"_s), QVariantMap({ { u"isYouthMode"_s, true } }));
        QVERIFY(!gate.countdownRunning());
    }

    void parentPassword_data()
    {
        QTest::addColumn<bool>("passwordStored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addRow("empty field") << true << QString() << u"请输入家长密码"_s << false << QString();
        QTest::addRow("wrong password") << true << u"654321"_s << u"密码错误，请重试"_s << false << QString();
        // With no password stored every entry is refused, so a missing password does not open the
        // gate.
        QTest::addRow("no password set") << false << u"123456"_s << u"密码错误，请重试"_s << false << QString();
        // The one row that keeps the typed text; the refused entries leave the field empty for the
        // next attempt.
        QTest::addRow("right password") << true << u"123456"_s << QString() << true << u"123456"_s;
    }

    void parentPassword()
    {
        QFETCH(bool, passwordStored);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, sheet);
        QFETCH(QString, fieldAfter);
        TestEnv env;
        storeYouthMode(passwordStored);
        YouthModeVerificationController gate;
        gate.start();
        // The spy is attached after start() and before the check, so it counts just the requests
        // that verifyParent() causes.
        QSignalSpy sheets(&gate, &YouthModeVerificationController::optionsSheetRequested);
        gate.setPassword(typed);
        gate.verifyParent();
        QCOMPARE(sheets.size(), sheet ? 1 : 0);
        QCOMPARE(gate.password(), fieldAfter);
        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList({ message }));
        if (!message.isEmpty()) {
            QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));
        }
    }

    void passwordFieldKeepsSixDigits()
    {
        YouthModeVerificationController gate;
        // Filtering comes before cutting. Without the letter and the space the text is 12345678,
        // and its first six digits remain; cutting first would have left 1234.
        gate.setPassword(u"12a34 5678"_s);
        QCOMPARE(gate.password(), u"123456"_s);
    }

    // Wrong entries count wherever the password is asked for: at the gate and in the settings'
    // dialogs alike. The fifth locks every one of them, a right entry included.
    void wrongEntriesAnywhereLockThePassword()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        YouthModeVerificationController gate;
        gate.start();
        // Entries one to three are made at the gate; the settings page adds the fourth and the
        // fifth. The count therefore has to live outside the two controllers.
        for (int i = 0; i < 3; ++i) {
            gate.setPassword(u"000000"_s);
            gate.verifyParent();
        }
        YouthModeSettingsController page;
        page.load();
        page.setYouthModeOn(false);
        answerPassword(page, u"111111"_s);
        // Removes the messages of the first four entries, so that the comparison below sees what
        // the fifth one says.
        MessageQueue::instance()->clear();
        page.setYouthModeOn(false);
        answerPassword(page, u"111111"_s);
        // The fifth wrong entry announces the lock itself, with the full 60 seconds, instead of
        // another "wrong password".
        QCOMPARE(messages(), QStringList { u"尝试次数过多，请在60秒后重试"_s });
        QVERIFY(store()->getBool(u"youth_mode_enabled"_s).value());

        // 15 of the 60 seconds have passed, so the message must say 45. The password typed now is
        // the right one: it is refused and cleared all the same.
        clock.advance(15 * Second);
        MessageQueue::instance()->clear();
        QSignalSpy sheets(&gate, &YouthModeVerificationController::optionsSheetRequested);
        gate.setPassword(u"123456"_s);
        gate.verifyParent();
        QCOMPARE(sheets.size(), 0);
        QCOMPARE(gate.password(), QString());
        QCOMPARE(messages(), QStringList { u"尝试次数过多，请在45秒后重试"_s });
        QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));

        // 15 and 45 make exactly 60 seconds, the first moment at which an entry is accepted again.
        // The refused attempt in between did not prolong the lock.
        clock.advance(45 * Second);
        gate.setPassword(u"123456"_s);
        gate.verifyParent();
        QCOMPARE(sheets.size(), 1);
    }

    // Whatever reaches the field, at most six digits remain of it.
    void passwordFieldTakesOnlySixDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Far more input than a keyboard would give, as a paste could bring it; six characters of
        // it are kept.
        QTest::addRow("10000 digits") << QString(10000, u'7') << u"777777"_s;
        QTest::addRow("letters only") << u"abcdefgh"_s << QString();
        // Unicode counts these as digits and QChar::isDigit() accepts them, so the filter has to
        // test for 0 to 9 itself.
        QTest::addRow("full-width digits") << u"１２３４５６"_s << QString();
    }

    void passwordFieldTakesOnlySixDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        YouthModeVerificationController gate;
        gate.setPassword(typed);
        QCOMPARE(gate.password(), kept);
    }

    void parentalOptionsNeedThePassword()
    {
        TestEnv env;
        storeYouthMode(true);
        YouthModeVerificationController gate;
        gate.start();
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        QSignalSpy dialogs(&gate, &YouthModeVerificationController::turnOffDialogRequested);
        // None of the three steps follows a successful verifyParent(), so each has to refuse on
        // its own. confirmTurnOff() is called although no dialog was opened, which shows that it
        // does not rely on requestTurnOff() having checked.
        gate.allowWithoutRestrictions();
        gate.requestTurnOff();
        gate.confirmTurnOff();
        QCOMPARE(replaced.size(), 0);
        QCOMPARE(dialogs.size(), 0);
        QVERIFY(store()->getBool(u"youth_mode_enabled"_s).value());
    }

    void parentLetsTheProgramContinue()
    {
        TestEnv env;
        storeYouthMode(true);
        YouthModeVerificationController gate;
        gate.start();
        gate.setPassword(u"123456"_s);
        gate.verifyParent();
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        // Lets this one session through: the main page is told that it is not in youth mode, while
        // the stored switch stays on. No period is opened either, so the time spent is not
        // counted.
        gate.allowWithoutRestrictions();
        QCOMPARE(replacedWith(replaced, u"MainPage"_s), QVariantMap({ { u"isYouthMode"_s, false } }));
        QVERIFY(store()->getBool(u"youth_mode_enabled"_s).value());
        QVERIFY(!store()->contains(u"usage_start_time"_s));
    }

    void parentTurnsYouthModeOff()
    {
        TestEnv env;
        storeYouthMode(true);
        YouthModeVerificationController gate;
        gate.start();
        gate.setPassword(u"123456"_s);
        gate.verifyParent();
        QSignalSpy dialogs(&gate, &YouthModeVerificationController::turnOffDialogRequested);
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        // Opens the dialog and changes nothing yet. The store is written and the page replaced in
        // confirmTurnOff().
        gate.requestTurnOff();
        QCOMPARE(dialogs.size(), 1);
        // "取消" in the dialog calls nothing: the page stays.
        QCOMPARE(replaced.size(), 0);
        gate.confirmTurnOff();
        QVERIFY(!store()->getBool(u"youth_mode_enabled"_s).value());
        QCOMPARE(replacedWith(replaced, u"MainPage"_s), QVariantMap({ { u"isYouthMode"_s, false } }));
        QCOMPARE(messages(), QStringList({ u"青少年模式已关闭"_s }));
        QCOMPARE(MessageQueue::instance()->color(), QColor(0x00D68F));
    }

    void settingsClosedChecksTheTimeAgain()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
        // 100 of 120 minutes leave 20, so the gate starts with time left and a running countdown.
        store()->setInt(u"total_usage_today"_s, 100);
        YouthModeVerificationController gate;
        gate.start();
        QVERIFY(!gate.timeExceeded());

        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        // The settings are pushed on top and do not replace the gate, so the gate still exists
        // when they close and can react to the result.
        gate.openSettings();
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"YouthModeSettingsPage"_s));
        // Stands for a change saved on the settings page. 100 minutes are now over the limit of
        // 60, but the gate does not watch the store and keeps its earlier answer.
        store()->setInt(u"daily_time_limit"_s, 60);
        QVERIFY(!gate.timeExceeded());
        // Closing the pushed page, matched by its request id, is what makes the gate work out the
        // time again. The check arrives with the posted events.
        Navigation::instance()->reportClosed(pushed.first().at(0).toInt(), {});
        QCoreApplication::sendPostedEvents();
        QVERIFY(gate.timeExceeded());
        QVERIFY(!gate.countdownRunning());
    }

    // --- The settings page ---

    void switchingOnStoresNothing()
    {
        TestEnv env;
        {
            // The inner scope destroys the page without a save, so the checks after it also cover
            // anything the destructor might write.
            YouthModeSettingsController page;
            page.load();
            QVERIFY(!page.youthModeOn());
            QCOMPARE(page.hoursText(), u"2"_s);
            QCOMPARE(page.dailyLimitText(), u"2小时0分钟"_s);
            QCOMPARE(page.allowedCategories(), QStringList({ u"casual"_s, u"puzzle"_s, u"education"_s }));
            QCOMPARE(page.categories().size(), 12);
            page.setYouthModeOn(true);
            QVERIFY(page.youthModeOn());
            page.setHoursText(u"5"_s);
        }
        QVERIFY(!store()->contains(u"youth_mode_enabled"_s));
        QVERIFY(!store()->contains(u"daily_time_limit"_s));
        // A second controller has nothing but the store to read from, so it shows what a user
        // would find on returning to the page.
        YouthModeSettingsController again;
        again.load();
        QVERIFY(!again.youthModeOn());
    }

    void firstSaveSetsThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addRow("both empty") << QString() << QString() << u"请设置家长密码"_s;
        // One empty field is enough for the "set a password" message; the two texts are not
        // reported as different.
        QTest::addRow("confirmation empty") << u"123456"_s << QString() << u"请设置家长密码"_s;
        QTest::addRow("password empty") << QString() << u"123456"_s << u"请设置家长密码"_s;
        QTest::addRow("different six digits") << u"123456"_s << u"654321"_s << u"两次输入的密码不一致"_s;
        // The two entries match, so it has to be the length rule that refuses them. This keeps it
        // apart from the row with different passwords.
        QTest::addRow("same five digits") << u"12345"_s << u"12345"_s << u"密码必须为6位数字"_s;
        QTest::addRow("same six digits") << u"123456"_s << u"123456"_s << QString();
    }

    void firstSaveSetsThePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        TestEnv env;
        YouthModeSettingsController page;
        page.load();
        page.setYouthModeOn(true);
        page.setHoursText(u"3"_s);
        page.setNewPassword(password);
        page.setConfirmPassword(confirmation);
        page.save();
        // No password is stored yet, so there is nothing to ask the parent for and save() finishes
        // without a dialog.
        QVERIFY(!page.isWaitingForDialog());
        if (!message.isEmpty()) {
            QCOMPARE(messages(), QStringList({ message }));
            QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));
            // A refused password stops the whole save: neither the switch nor the password reaches
            // the store, although the switch and the hours were valid.
            QVERIFY(!store()->contains(u"parental_password"_s));
            QVERIFY(!store()->contains(u"youth_mode_enabled"_s));
            QVERIFY(!page.passwordSet());
            return;
        }
        // The first save reports twice, in this order. A later save, made with a password already
        // set, gives only the first of the two messages.
        QCOMPARE(messages(), QStringList({ u"设置已保存"_s, u"设置保存成功"_s }));
        QCOMPARE(store()->getString(u"parental_password"_s).value(), Digest123456);
        QVERIFY(store()->getBool(u"youth_mode_enabled"_s).value());
        // Three hours typed, stored as 3 * 60 minutes.
        QCOMPARE(store()->getInt(u"daily_time_limit"_s).value(), 180);
        QVERIFY(page.passwordSet());
        QVERIFY(page.newPassword().isEmpty());
        QVERIFY(page.confirmPassword().isEmpty());
    }

    void hoursField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("limit");
        QTest::addRow("5 hours") << u"5"_s << qint64(300);
        // An emptied field means the default of 120 minutes and does not keep the previous limit,
        // unlike the two rows after it.
        QTest::addRow("emptied means 2 hours") << QString() << qint64(120);
        QTest::addRow("0 changes nothing") << u"0"_s << qint64(180);
        QTest::addRow("9 changes nothing") << u"9"_s << qint64(180);
        // Cut to its first digit, "48" becomes 4 hours, which is 240 minutes; it is not refused as
        // too large.
        QTest::addRow("only one digit is kept") << u"48"_s << qint64(240);
    }

    void hoursField()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, limit);
        TestEnv env;
        // Differs from the default of 120, so that "changes nothing" can be told from "falls back
        // to the default".
        store()->setInt(u"daily_time_limit"_s, 180);
        YouthModeSettingsController page;
        page.load();
        QCOMPARE(page.hoursText(), u"3"_s);
        page.setHoursText(typed);
        QCOMPARE(page.dailyLimit(), limit);
        QCOMPARE(page.dailyLimitText(), ParentalControlService::formatTime(limit));
    }

    void categoriesAreStoredOnSave()
    {
        TestEnv env;
        YouthModeSettingsController page;
        page.load();
        page.setYouthModeOn(true);
        // The selection starts with casual, puzzle and education. Toggling removes the first, adds
        // rpg at the end and ignores the unknown name, so the order is that of selection.
        page.toggleCategory(u"casual"_s);
        page.toggleCategory(u"rpg"_s);
        page.toggleCategory(u"no-such-category"_s);
        QCOMPARE(page.allowedCategories(), QStringList({ u"puzzle"_s, u"education"_s, u"rpg"_s }));
        // Toggling changes the page's own list; the store sees it with save() and not before.
        QVERIFY(!store()->contains(u"allowed_categories"_s));
        page.setNewPassword(u"123456"_s);
        page.setConfirmPassword(u"123456"_s);
        page.save();
        QCOMPARE(store()->getStringList(u"allowed_categories"_s).value(), QStringList({ u"puzzle"_s, u"education"_s, u"rpg"_s }));
    }

    // With a password set, saving, resetting and switching off each ask for it.
    void changesNeedTheParent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("changed");
        const std::optional<QString> right = u"123456"_s;
        const std::optional<QString> wrong = u"111111"_s;
        // No answer at all stands for a dismissed dialog. It has to leave everything as it was
        // and, unlike a wrong password, say nothing.
        const std::optional<QString> none;
        const QString ask = u"请输入家长密码"_s;
        const QString askOff = u"请输入家长密码以关闭青少年模式"_s;
        QTest::addRow("save, right") << u"save"_s << ask << right << QStringList({ u"设置已保存"_s }) << true;
        QTest::addRow("save, wrong") << u"save"_s << ask << wrong << QStringList({ u"密码错误"_s }) << false;
        QTest::addRow("save, dismissed") << u"save"_s << ask << none << QStringList() << false;
        QTest::addRow("reset, right") << u"reset"_s << ask << right << QStringList({ u"设置已重置"_s }) << true;
        QTest::addRow("reset, wrong") << u"reset"_s << ask << wrong << QStringList({ u"密码错误"_s }) << false;
        QTest::addRow("reset, dismissed") << u"reset"_s << ask << none << QStringList() << false;
        QTest::addRow("off, right") << u"off"_s << askOff << right << QStringList({ u"青少年模式已关闭"_s }) << true;
        QTest::addRow("off, wrong") << u"off"_s << askOff << wrong << QStringList({ u"密码错误"_s }) << false;
        QTest::addRow("off, dismissed") << u"off"_s << askOff << none << QStringList() << false;
    }

    void changesNeedTheParent()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, changed);
        TestEnv env;
        storeYouthMode(true);
        YouthModeSettingsController page;
        page.load();
        QVERIFY(page.youthModeOn());
        QVERIFY(page.passwordSet());
        QSignalSpy asked(&page, &YouthModeSettingsController::passwordDialogRequested);
        if (action == u"save"_s) {
            page.setHoursText(u"4"_s);
            page.save();
        } else if (action == u"reset"_s) {
            // A reset passes two dialogs, first the confirmation and then the password. The spy is
            // attached before the request because the signal is sent during that call.
            QSignalSpy confirmations(&page, &YouthModeSettingsController::resetDialogRequested);
            page.requestReset();
            QCOMPARE(confirmations.size(), 1);
            page.confirmReset();
        } else {
            page.setYouthModeOn(false);
        }
        // One action asks exactly once, and the title tells the parent what the password is wanted
        // for.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), title);
        answerPassword(page, answer);
        QVERIFY(!page.isWaitingForDialog());
        // The fetched variable hides the helper of the same name, so the helper is called with its
        // scope.
        QCOMPARE(::messages(), messages);

        if (action == u"save"_s) {
            // A refused save leaves the limit absent from the store, and the fallback turns that
            // into the default of 120. An accepted one stores 4 * 60 = 240.
            QCOMPARE(store()->getInt(u"daily_time_limit"_s).valueOr(120), changed ? 240 : 120);
        } else if (action == u"reset"_s) {
            // A reset also removes the parental password and switches youth mode off on the page;
            // a refused one leaves both as they were.
            QCOMPARE(store()->contains(u"parental_password"_s), !changed);
            QCOMPARE(page.passwordSet(), !changed);
            QCOMPARE(page.youthModeOn(), !changed);
        } else {
            // Switching off is stored as soon as the password is accepted, without a save(). When
            // it is refused, the page's switch has to stand on "on" again, in line with the store.
            QCOMPARE(store()->getBool(u"youth_mode_enabled"_s).value(), !changed);
            QCOMPARE(page.youthModeOn(), !changed);
        }
    }

    void switchingOffWithoutPasswordIsStoredAtOnce()
    {
        TestEnv env;
        storeYouthMode(false);
        YouthModeSettingsController page;
        page.load();
        page.setYouthModeOn(false);
        // With no password set there is nobody to ask, so the change is complete when the call
        // returns. It also gives no message, unlike switching off with a password.
        QVERIFY(!page.isWaitingForDialog());
        QVERIFY(!page.youthModeOn());
        QVERIFY(!store()->getBool(u"youth_mode_enabled"_s).value());
        QCOMPARE(messages(), QStringList());
    }

    void changingThePassword()
    {
        TestEnv env;
        storeYouthMode(true);
        YouthModeSettingsController page;
        page.load();
        QSignalSpy asked(&page, &YouthModeSettingsController::passwordDialogRequested);
        QSignalSpy askedNew(&page, &YouthModeSettingsController::newPasswordDialogRequested);

        page.changePassword();
        QCOMPARE(asked.last().at(0).toString(), u"请输入当前密码"_s);
        // A wrong current password ends the attempt: the dialog for the new one is not requested,
        // and the change has to be started again.
        answerPassword(page, u"000000"_s);
        QCOMPARE(messages(), QStringList({ u"当前密码错误"_s }));
        QCOMPARE(askedNew.size(), 0);

        MessageQueue::instance()->clear();
        page.changePassword();
        answerPassword(page, u"123456"_s);
        QCOMPARE(askedNew.size(), 1);
        // The dialog stays open on these, with a message in the neutral colour.
        QVERIFY(!page.acceptNewPassword(u"65432"_s, u"65432"_s));
        // Unlike the errors of a first save, these two messages are not red. Each refused call
        // returns false, which tells the page to keep its dialog open.
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Info));
        QVERIFY(!page.acceptNewPassword(u"654321"_s, u"654320"_s));
        QCOMPARE(messages(), QStringList({ u"密码必须为6位数字"_s, u"两次输入的密码不一致"_s }));
        // The controller still waits after two refusals, so the next call can succeed without the
        // current password being asked for again.
        QVERIFY(page.isWaitingForDialog());
        QVERIFY(page.acceptNewPassword(u"654321"_s, u"654321"_s));
        QCoreApplication::sendPostedEvents();
        // Checks through the service that the new password took the place of the old one and was
        // not added beside it.
        QVERIFY(ParentalControlService::instance()->verifyParentalPassword(u"654321"_s));
        QVERIFY(!ParentalControlService::instance()->verifyParentalPassword(u"123456"_s));
        QCOMPARE(messages().last(), u"密码修改成功"_s);
    }

    void usageCardShowsTheStoredFigures()
    {
        TestEnv env;
        FakeClock clock;
        storeYouthMode(true);
        store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
        store()->setInt(u"total_usage_today"_s, 30);
        YouthModeSettingsController page;
        QVERIFY(!page.usageLoaded());
        page.load();
        QVERIFY(page.usageLoaded());
        // 30 minutes used of the default 120 leave 90, shown as one hour and thirty minutes, and
        // the progress is 30 / 120 = 0.25.
        QCOMPARE(page.todayUsageText(), u"30分钟"_s);
        QCOMPARE(page.remainingTimeText(), u"1小时30分钟"_s);
        QCOMPARE(page.usageProgress(), 0.25);
        QVERIFY(!page.usageOverLimit());

        // Unsaved edits leave the figures alone.
        page.setHoursText(u"1"_s);
        // Measured against the typed hour, 30 minutes would be left. The figures keep to the
        // stored limit until a save.
        QCOMPARE(page.remainingTimeText(), u"1小时30分钟"_s);

        store()->setInt(u"total_usage_today"_s, 200);
        page.toggleCategory(u"rpg"_s);
        // 200 of 120 minutes would be about 1.67, but the progress stops at 1.0, and the separate
        // flag tells that the limit is passed.
        QCOMPARE(page.usageProgress(), 1.0);
        QVERIFY(page.usageOverLimit());
    }
};

// The controllers are tested without pages, so an application object with no GUI is enough. QColor
// is a plain value and works without one.
QTEST_GUILESS_MAIN(TestYouthModePages)
#include "tst_youthmodepages.moc"
