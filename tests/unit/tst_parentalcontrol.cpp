/*
 * Checks the daily time ledger, the settings and the password lock of ParentalControlService on a
 * fake clock. The ledger is three stored values: last_usage_date, total_usage_today in whole
 * minutes, and usage_start_time, the wall time in milliseconds at which the running period began.
 * The tests write or read these through PreferenceStore and compare them with what the service
 * reports. Advancing the clock, setting its wall time alone and dropping the service instance
 * stand for time passing, a changed system clock and a killed program. A FakeClock has to be in
 * place before the service is first used in a test.
 */
#include "diagnostics.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;

// Wall and monotonic time under the test's hand. The service instance is dropped with it,
// as a process ends.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime &start)
        : m_wall(start.toMSecsSinceEpoch())
    {
        // The old instance goes first, so nothing it remembers from an earlier test is measured
        // against the new clock.
        ParentalControlService::resetInstanceForTesting();
        ParentalControlService::setClockForTesting({ [this] {
                                                        return m_wall;
                                                    },
            [this] {
                return m_monotonic;
            } });
    }
    ~FakeClock()
    {
        // The service lets go of the two functions before the members they read are destroyed.
        ParentalControlService::setClockForTesting({});
        ParentalControlService::resetInstanceForTesting();
    }
    // The installed functions point at this very object; a copy would have its own times that the
    // service does not read, and its destructor would uninstall the clock early.
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    // Time passes.
    void advance(qint64 ms)
    {
        m_wall += ms;
        m_monotonic += ms;
    }
    // Somebody sets the system clock; no time passes.
    void setWall(qint64 ms) { m_wall = ms; }
    [[nodiscard]] qint64 wall() const { return m_wall; }

private:
    qint64 m_wall;
    qint64 m_monotonic = 1000000;
};

// 7 March 2024, 10:00 local time.
QDateTime morning()
{
    return QDateTime(QDate(2024, 3, 7), QTime(10, 0));
}

PreferenceStore *store()
{
    return PreferenceStore::instance();
}

ParentalControlService *parental()
{
    // Asked for anew at every use, because restartProgram() and FakeClock drop the instance and a
    // kept pointer would be left dangling.
    return ParentalControlService::instance();
}

// The program restarting: nothing of the old process survives but the store.
void restartProgram()
{
    // The fake clock stays installed, so time runs on across the restart.
    ParentalControlService::resetInstanceForTesting();
}

void storeToday(qint64 total)
{
    // The key has to match the day of morning(). With an earlier day the service would take the
    // total for an old one and reset it.
    store()->setString(u"last_usage_date"_s, u"2024-3-7"_s);
    store()->setInt(u"total_usage_today"_s, total);
}
}

class TestParentalControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyStoreReadsAsTheDefaults()
    {
        TestEnv env;
        FakeClock clock(morning());
        QVERIFY(!parental()->isYouthModeEnabled());
        // The limit is kept in minutes, whereas getRemainingTime() answers in seconds: 120 minutes
        // are the 7200 below.
        QCOMPARE(parental()->getDailyTimeLimit(), 120);
        QCOMPARE(parental()->getAllowedCategories(), QStringList({ u"casual"_s, u"puzzle"_s, u"education"_s }));
        QVERIFY(!parental()->hasParentalPassword());

        Diagnostics::startCapture();
        QCOMPARE(parental()->getRemainingTime(), 7200);
        QCOMPARE(Diagnostics::stopCapture(),
            QStringList({ u"DEBUG: getRemainingTime - 当前日期: 2024-3-7, 上次使用日期: null"_s, u"DEBUG: 新的一天，返回完整时间限制: 7200秒"_s }));
        // Asking for the remaining time also writes: the first question on a new day stores the
        // day and a total of 0. It does not start a period, so no start time appears.
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-7"_s);
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 0);
        QCOMPARE(parental()->getTodayUsage(), 0);
        QVERIFY(!store()->contains(u"usage_start_time"_s));
    }

    void dayKeyHasNoLeadingZeros_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("key");
        QTest::addRow("single digits") << QDate(2024, 3, 7) << u"2024-3-7"_s;
        QTest::addRow("double digits") << QDate(2025, 12, 31) << u"2025-12-31"_s;
    }

    void dayKeyHasNoLeadingZeros()
    {
        QFETCH(QDate, date);
        QFETCH(QString, key);
        QCOMPARE(ParentalControlService::dayKey(date), key);
    }

    void remainingTime_data()
    {
        QTest::addColumn<qint64>("total");
        // In milliseconds before now, unlike the total, which is in minutes.
        QTest::addColumn<qint64>("startAgo"); // -1: no period running
        QTest::addColumn<qint64>("usage");
        QTest::addColumn<qint64>("minutesLeft");
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("exceeded");
        QTest::addColumn<QStringList>("lines");

        const QString head = u"DEBUG: getRemainingTime - 当前日期: 2024-3-7, 上次使用日期: 2024-3-7"_s;
        // 5430 s hold 90 whole minutes and 30 s. In seconds, 120 - 90 = 30 minutes less the 30 s
        // give 1770. In minutes the answer stays 30, because it subtracts whole used minutes and
        // does not divide 1770 by 60.
        QTest::addRow("90 min 30 s used of 120") << qint64(0) << 90 * Minute + 30 * Second << qint64(90) << qint64(30) << qint64(1770) << false
                                                 << QStringList({ head, u"DEBUG: 今日已使用时长: 0分钟"_s, u"DEBUG: 当前会话时间: 5430秒 (90分钟)"_s,
                                                        u"DEBUG: 总使用时间: 90分钟"_s, u"DEBUG: 剩余时间: 30分钟 - 30秒 = 1770秒"_s });
        QTest::addRow("exactly 120 used") << qint64(0) << 120 * Minute << qint64(120) << qint64(0) << qint64(0) << true
                                          << QStringList({ head, u"DEBUG: 今日已使用时长: 0分钟"_s, u"DEBUG: 当前会话时间: 7200秒 (120分钟)"_s,
                                                 u"DEBUG: 总使用时间: 120分钟"_s, u"DEBUG: 时间已用完，返回0"_s });
        QTest::addRow("earlier periods, none running") << qint64(30) << qint64(-1) << qint64(30) << qint64(90) << qint64(5400) << false
                                                       << QStringList({ head, u"DEBUG: 今日已使用时长: 30分钟"_s, u"DEBUG: 当前未在使用，剩余时间: 5400秒"_s });
        // 100 stored minutes and 19 running ones make 119. The one minute left less 59 s is 1 s,
        // so the time is not yet exceeded.
        QTest::addRow("last second of the day's time") << qint64(100) << 19 * Minute + 59 * Second << qint64(119) << qint64(1) << qint64(1) << false
                                                       << QStringList({ head, u"DEBUG: 今日已使用时长: 100分钟"_s, u"DEBUG: 当前会话时间: 1199秒 (19分钟)"_s,
                                                              u"DEBUG: 总使用时间: 119分钟"_s, u"DEBUG: 剩余时间: 1分钟 - 59秒 = 1秒"_s });
        // 120 - 150 would be negative; the result stops at 0.
        QTest::addRow("more used than allowed, none running")
            << qint64(150) << qint64(-1) << qint64(150) << qint64(0) << qint64(0) << true
            << QStringList({ head, u"DEBUG: 今日已使用时长: 150分钟"_s, u"DEBUG: 当前未在使用，剩余时间: 0秒"_s });
    }

    void remainingTime()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, startAgo);
        QFETCH(qint64, usage);
        QFETCH(qint64, minutesLeft);
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, exceeded);
        QFETCH(QStringList, lines);
        TestEnv env;
        FakeClock clock(morning());
        storeToday(total);
        // For -1 the key is left out of the store, which is how the service knows that no period
        // is running.
        if (startAgo >= 0) {
            store()->setInt(u"usage_start_time"_s, clock.wall() - startAgo);
        }
        Diagnostics::startCapture();
        QCOMPARE(parental()->getRemainingTime(), secondsLeft);
        // Capture ends here, so the lines logged by the readers below do not mix into the
        // comparison.
        QCOMPARE(Diagnostics::stopCapture(), lines);
        QCOMPARE(parental()->getTodayUsage(), usage);
        QCOMPARE(parental()->getRemainingTimeInMinutes(), minutesLeft);
        QCOMPARE(parental()->isTimeExceeded(), exceeded);
    }

    // Damaged figures never hand out time: each reads as the day's time used up, with one
    // line saying why (the store writes it for a value of the wrong type).
    void damagedFiguresReadAsUsedUp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        QTest::addRow("negative total") << u"total_usage_today"_s << QVariant(qint64(-30)) << u"DEBUG: 今日已使用时长为负数(-30)，按已用完处理"_s;
        QTest::addRow("total as text") << u"total_usage_today"_s << QVariant(u"10"_s) << u"DEBUG: 偏好设置 total_usage_today 的类型与读取的类型不符"_s;
        QTest::addRow("start as text") << u"usage_start_time"_s << QVariant(u"yesterday"_s) << u"DEBUG: 偏好设置 usage_start_time 的类型与读取的类型不符"_s;
        QTest::addRow("start before 1970") << u"usage_start_time"_s << QVariant(qint64(-5)) << u"DEBUG: 使用开始时间无效(-5)，按已用完处理"_s;
    }

    void damagedFiguresReadAsUsedUp()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        TestEnv env;
        FakeClock clock(morning());
        storeToday(10);
        // The type of the row's value picks the setter. Text thus lands under a key that is read
        // as an integer, and a row for the total replaces the 10 stored just above.
        if (value.typeId() == QMetaType::QString) {
            store()->setString(key, value.toString());
        } else {
            store()->setInt(key, value.toLongLong());
        }
        Diagnostics::startCapture();
        QVERIFY(parental()->isTimeExceeded());
        // Counted and not compared as a whole, since other lines are logged as well; the reason
        // must appear once, not once per value read.
        QCOMPARE(Diagnostics::stopCapture().count(line), 1);
        QCOMPARE(parental()->getRemainingTime(), 0);
        QCOMPARE(parental()->getRemainingTimeInMinutes(), 0);

        // Starting a period does not wash the damage into a fresh allowance.
        parental()->startUsageTimer();
        // The damaged figure is booked as at least the full limit of 120 minutes, so the total
        // stays used up after the bad value has been replaced.
        QVERIFY(parental()->getTodayUsage() >= 120);
        QVERIFY(parental()->isTimeExceeded());
    }

    void wrongTypedSettingsKeepTheRestriction()
    {
        TestEnv env;
        FakeClock clock(morning());
        store()->setString(u"youth_mode_enabled"_s, u"false"_s);
        store()->setString(u"daily_time_limit"_s, u"480"_s);
        store()->setInt(u"allowed_categories"_s, 3);
        // The text "false" is not a boolean. A value of the wrong type reads as switched on, and a
        // limit of the wrong type reads as 0, not as the default 120.
        QVERIFY(parental()->isYouthModeEnabled());
        QCOMPARE(parental()->getDailyTimeLimit(), 0);
        // A list that is not a list reads as the default one, as a missing one does.
        QCOMPARE(parental()->getAllowedCategories(), (QStringList { u"casual"_s, u"puzzle"_s, u"education"_s }));
        QVERIFY(parental()->isTimeExceeded());

        // The right type but out of range: a negative limit is raised to 0, so no time is left.
        store()->setInt(u"daily_time_limit"_s, -60);
        QCOMPARE(parental()->getDailyTimeLimit(), 0);
        QCOMPARE(parental()->getRemainingTime(), 0);
    }

    void newDayResetsTheFigures()
    {
        TestEnv env;
        FakeClock clock(morning());
        store()->setString(u"last_usage_date"_s, u"2024-3-6"_s);
        store()->setInt(u"total_usage_today"_s, 110);
        // 14 hours before 10:00 is 20:00 on the day before. Both the 110 minutes and this open
        // period belong to the old day and are dropped. Carried over, the ten hours since midnight
        // would already use up the new allowance.
        store()->setInt(u"usage_start_time"_s, clock.wall() - 14 * 60 * Minute);

        QVERIFY(!parental()->isTimeExceeded());
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-7"_s);
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 0);
        QVERIFY(!store()->contains(u"usage_start_time"_s));

        // No period runs until the child continues: the allowance stands still.
        clock.advance(10 * Minute);
        QCOMPARE(parental()->getRemainingTime(), 7200);
        parental()->startUsageTimer();
        clock.advance(10 * Minute);
        // Ten minutes of a running period: 7200 - 600 = 6600. The ten minutes before
        // startUsageTimer() cost nothing.
        QCOMPARE(parental()->getRemainingTime(), 6600);
    }

    void clockSetToAnEarlierDayKeepsTodaysFigures()
    {
        TestEnv env;
        FakeClock clock(morning());
        // The stored day lies after the clock's day, as happens when the clock is set back.
        // Treating any different day as a new one would hand out a fresh allowance here.
        store()->setString(u"last_usage_date"_s, u"2024-3-8"_s);
        store()->setInt(u"total_usage_today"_s, 120);
        Diagnostics::startCapture();
        QVERIFY(parental()->isTimeExceeded());
        QCOMPARE(Diagnostics::stopCapture(), QStringList({ u"DEBUG: 上次使用日期 2024-3-8 晚于今天 2024-3-7，保留今日使用记录"_s }));
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-8"_s);

        // Once the real date passes it, the next day starts as usual.
        clock.advance(48 * 60 * Minute);
        QVERIFY(!parental()->isTimeExceeded());
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-9"_s);
    }

    void unreadableDayKeepsTheFigures_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::addRow("text that is no day") << true;
        QTest::addRow("integer") << false;
    }

    void unreadableDayKeepsTheFigures()
    {
        QFETCH(bool, asText);
        TestEnv env;
        FakeClock clock(morning());
        if (asText) {
            store()->setString(u"last_usage_date"_s, u"2024-03-07x"_s);
        } else {
            store()->setInt(u"last_usage_date"_s, 20240307);
        }
        store()->setInt(u"total_usage_today"_s, 100);
        // A day that cannot be read is taken as today: the total of 100 stands, and the read
        // replaces the bad entry with today's key. Resetting instead would give the time back.
        QCOMPARE(parental()->getTodayUsage(), 100);
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-7"_s);
    }

    void formatTime_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addRow("two hours") << qint64(120) << u"2小时0分钟"_s;
        QTest::addRow("under an hour") << qint64(45) << u"45分钟"_s;
        QTest::addRow("zero") << qint64(0) << u"0分钟"_s;
        QTest::addRow("hour and a minute") << qint64(61) << u"1小时1分钟"_s;
        // The remainder is brought into the range 0 to 59, so -5 becomes 55, and no hour part is
        // shown.
        QTest::addRow("negative keeps a positive remainder") << qint64(-5) << u"55分钟"_s;
    }

    void formatTime()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(ParentalControlService::formatTime(minutes), text);
    }

    void formatTimeInSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << qint64(0) << u"00:00:00"_s;
        QTest::addRow("negative") << qint64(-3) << u"00:00:00"_s;
        // 3661 = 3600 + 60 + 1.
        QTest::addRow("one of each") << qint64(3661) << u"01:01:01"_s;
        QTest::addRow("two hours") << qint64(7200) << u"02:00:00"_s;
        // The hour field is at least two digits wide and grows when needed; it does not wrap into
        // days.
        QTest::addRow("100 hours") << qint64(360000) << u"100:00:00"_s;
        QTest::addRow("beyond 100 hours") << qint64(3599999) << u"999:59:59"_s;
    }

    void formatTimeInSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ParentalControlService::formatTimeInSeconds(seconds), text);
    }

    void passwordDigest()
    {
        TestEnv env;
        FakeClock clock(morning());
        // printf '%s' '123456PlumTwigHash917' | sha256sum
        const QString known = u"3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29"_s;
        // The digest is the lower-case hex SHA-256 of the entry followed by the salt. Changing the
        // salt, the order or the letter case would invalidate passwords that are already stored.
        QCOMPARE(ParentalControlService::passwordDigest(u"123456"_s), known);

        // As long as no password is set, no entry passes here, the empty one included.
        QVERIFY(!parental()->verifyParentalPassword(u""_s));
        QVERIFY(!parental()->verifyParentalPassword(u"123456"_s));

        parental()->setParentalPassword(u"123456"_s);
        QVERIFY(parental()->hasParentalPassword());
        QCOMPARE(store()->getString(u"parental_password"_s).value(), known);
        QVERIFY(parental()->verifyParentalPassword(u"123456"_s));
        QVERIFY(!parental()->verifyParentalPassword(u"123457"_s));
        QVERIFY(!parental()->verifyParentalPassword(u""_s));

        // A digest stored by an earlier run still verifies.
        store()->setString(u"parental_password"_s, u"5526ad63390087818be4216bcdb001f5997178551d3ac48d67a3580c66a97619"_s);
        QVERIFY(parental()->verifyParentalPassword(u"654321"_s));
    }

    void saltComesFromTheSetting()
    {
        qputenv("LUMORA_PARENTAL_SALT", "OtherSalt");
        const QString digest = ParentalControlService::passwordDigest(u"123456"_s);
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the other salt in place for the tests that follow.
        qunsetenv("LUMORA_PARENTAL_SALT");
        QCOMPARE(digest, u"379c202d69eebb42e041160800aae8ddf587c2e9aa76251600e50936d6e10e82"_s);
    }

    void malformedDigestNeverVerifies_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("short") << u"3cd5fdb7"_s;
        QTest::addRow("upper case") << u"3CD5FDB7CCC94379A60309E458D05A013001F77241E257F2D58265E275019F29"_s;
        QTest::addRow("empty") << QString();
        QTest::addRow("the password itself") << u"123456"_s;
    }

    void malformedDigestNeverVerifies()
    {
        QFETCH(QString, stored);
        TestEnv env;
        store()->setString(u"parental_password"_s, stored);
        Diagnostics::startCapture();
        // Any entry under the key counts as a password being set, so a damaged one does not look
        // like an absent one.
        QVERIFY(parental()->hasParentalPassword());
        QVERIFY(!parental()->verifyParentalPassword(u"123456"_s));
        // Handing in the stored text itself must fail too. Otherwise the row with a plain password
        // would pass by simple comparison.
        QVERIFY(!parental()->verifyParentalPassword(stored));
        // Two lines for the two checks; hasParentalPassword() logs nothing.
        QCOMPARE(Diagnostics::stopCapture(), QStringList(2, u"DEBUG: 家长密码记录不是64位十六进制摘要，无法验证"_s));
    }

    void digestOfTheWrongTypeNeverVerifies()
    {
        TestEnv env;
        store()->setInt(u"parental_password"_s, 123456);
        QVERIFY(parental()->hasParentalPassword());
        // The stored number has the same digits as the entry, yet it is not converted to text and
        // compared.
        QVERIFY(!parental()->verifyParentalPassword(u"123456"_s));
    }

    void settingsSummaryAndReset()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->setDailyTimeLimit(90);
        parental()->setAllowedCategories({ u"rpg"_s });
        parental()->setParentalPassword(u"123456"_s);
        // 20 booked minutes and a period running for 25 make the 45 used, and 90 - 45 leaves the
        // 45 remaining that the summary is checked for.
        storeToday(20);
        store()->setInt(u"usage_start_time"_s, clock.wall() - 25 * Minute);

        const QVariantMap config = parental()->getYouthModeConfigForSettings();
        QCOMPARE(config.value(u"enabled"_s).toBool(), true);
        QCOMPARE(config.value(u"timeLimit"_s).toLongLong(), 90);
        QCOMPARE(config.value(u"allowedCategories"_s).toStringList(), QStringList({ u"rpg"_s }));
        QCOMPARE(config.value(u"todayUsage"_s).toLongLong(), 45);
        QCOMPARE(config.value(u"remainingTime"_s).toLongLong(), 45);
        QCOMPARE(config.value(u"timeLimitFormatted"_s).toString(), u"1小时30分钟"_s);
        QCOMPARE(config.value(u"todayUsageFormatted"_s).toString(), u"45分钟"_s);
        QCOMPARE(config.value(u"remainingTimeFormatted"_s).toString(), u"45分钟"_s);

        parental()->resetYouthModeSettings();
        // The reset removes keys and does not write defaults; the values read afterwards are those
        // of an empty store. The password goes with the rest.
        for (const QString &key : { u"youth_mode_enabled"_s, u"parental_password"_s, u"daily_time_limit"_s, u"allowed_categories"_s, u"usage_start_time"_s,
                 u"total_usage_today"_s, u"last_usage_date"_s }) {
            QVERIFY2(!store()->contains(key), qPrintable(key));
        }
        QVERIFY(!parental()->isYouthModeEnabled());
        QCOMPARE(parental()->getDailyTimeLimit(), 120);
    }

    // The time ledger: restarting never hands the allowance back.
    void restartKeepsTheDaysUse()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        clock.advance(30 * Minute + 10 * Second);

        // Killed: no checkpoint, no quit. The next start still sees the running period.
        restartProgram();
        // A plain read rounds the running 30 min 10 s down to 30 minutes and leaves the store as
        // it is.
        QCOMPARE(parental()->getTodayUsage(), 30);
        parental()->startUsageTimer();
        // Starting again first closes the period found in the store and rounds it up, so 30 min 10
        // s are booked as 31. The new period begins now, which leaves 120 - 31 = 89 minutes.
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 31);
        QCOMPARE(store()->getInt(u"usage_start_time"_s).value(), clock.wall());
        QCOMPARE(parental()->getRemainingTime(), 89 * 60);

        restartProgram();
        parental()->startUsageTimer();
        // This restart comes with no time passed, so the closed period has no length and no extra
        // minute is charged.
        QCOMPARE(parental()->getRemainingTime(), 89 * 60);
    }

    void quitEndsThePeriod()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        QVERIFY(parental()->isCountingUsage());
        clock.advance(10 * Minute + 20 * Second);
        parental()->endUsagePeriod();
        QVERIFY(!parental()->isCountingUsage());
        // Ending a period rounds up as well: 10 min 20 s become 11. Rounding down would let many
        // short runs go uncounted.
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 11);
        QVERIFY(!store()->contains(u"usage_start_time"_s));

        // The hours the program was closed are not use.
        restartProgram();
        // With the start time gone from the store, the next run has nothing to measure these three
        // hours from.
        clock.advance(3 * 60 * Minute);
        QCOMPARE(parental()->getTodayUsage(), 11);
    }

    void checkpointsMoveWholeMinutesIntoTheTotal()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        clock.advance(150 * Second);
        parental()->checkpoint();
        // A checkpoint books whole minutes and moves the start forward by the same amount: 150 s
        // give 2 minutes, and the start now lies 30 s back. Setting the start to the present would
        // lose those 30 s at every checkpoint.
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 2);
        QCOMPARE(store()->getInt(u"usage_start_time"_s).value(), clock.wall() - 30 * Second);
        // The readers see the same figure as before the checkpoint.
        QCOMPARE(parental()->getRemainingTime(), 120 * 60 - 150);
        clock.advance(20 * Second);
        parental()->checkpoint();
        // 30 s left over and 20 new ones make 50 s, still short of a minute, so the total stays at
        // 2 while the remaining time already counts all 170 s.
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 2);
        QCOMPARE(parental()->getRemainingTime(), 120 * 60 - 170);
    }

    void clockSetBackWithinTheDayGivesNothingBack()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        clock.advance(40 * Minute);
        parental()->checkpoint();
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 40);

        // The wall clock now stands before the start of the period. Within a run the passing of
        // time is taken from the monotonic clock, so the 40 minutes stay and the next minute makes
        // 41.
        clock.setWall(clock.wall() - 30 * Minute);
        QCOMPARE(parental()->getTodayUsage(), 40);
        clock.advance(Minute);
        parental()->checkpoint();
        QCOMPARE(parental()->getTodayUsage(), 41);

        // Also when the program is killed right after the clock went back.
        clock.setWall(clock.wall() - 10 * Minute);
        restartProgram();
        // After the restart there is no monotonic reading to go by, and the stored start lies
        // ahead of the wall clock. The read counts such a period as 0 minutes, not as a negative
        // number.
        QCOMPARE(parental()->getTodayUsage(), 41);
        parental()->startUsageTimer();
        // Closing that period charges one minute, 41 + 1 = 42, so setting the clock back and
        // restarting costs time and gains none.
        QCOMPARE(parental()->getTodayUsage(), 42);
    }

    void useGoingPastMidnightCountsForTheNewDay()
    {
        TestEnv env;
        FakeClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 50)));
        parental()->setYouthModeEnabled(true);
        storeToday(100);
        parental()->startUsageTimer();
        clock.advance(20 * Minute);
        parental()->checkpoint();
        // The checkpoint at 00:10 is the first to see 8 March. It starts the new day at 0 and lets
        // the period run on from this moment, so the 20 minutes before it do not show in the new
        // total.
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-8"_s);
        QCOMPARE(parental()->getTodayUsage(), 0);
        clock.advance(5 * Minute);
        parental()->checkpoint();
        // No new startUsageTimer() was needed: the period stayed open across midnight.
        QCOMPARE(parental()->getTodayUsage(), 5);
    }

    void endingYouthModeStopsTheCount()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        clock.advance(5 * Minute);
        // Switching youth mode off ends the running period and books its 5 minutes. The checkpoint
        // after it must find nothing to count.
        parental()->setYouthModeEnabled(false);
        parental()->checkpoint();
        QVERIFY(!parental()->isCountingUsage());
        QCOMPARE(store()->getInt(u"total_usage_today"_s).value(), 5);
        QVERIFY(!store()->contains(u"usage_start_time"_s));

        parental()->setYouthModeEnabled(true);
        parental()->startUsageTimer();
        // The reset happens while a period is running. Were the period kept in memory, the next
        // checkpoint would write back the keys the reset has just removed.
        parental()->resetYouthModeSettings();
        QVERIFY(!parental()->isCountingUsage());
        clock.advance(5 * Minute);
        parental()->checkpoint();
        QVERIFY(!store()->contains(u"usage_start_time"_s));
        QVERIFY(!store()->contains(u"total_usage_today"_s));
    }

    // The wall clock set a day ahead during a run: no new day until the time has passed.
    void clockMovedForwardWithinARun()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        storeToday(30);
        parental()->startUsageTimer();
        clock.advance(10 * Minute);
        parental()->checkpoint();
        QCOMPARE(parental()->getTodayUsage(), 40);

        clock.setWall(clock.wall() + 24 * 60 * Minute);
        // Within a run the day follows the time that has really passed, so the jump brings neither
        // a new day nor 24 hours of use.
        QCOMPARE(parental()->getTodayUsage(), 40);
        QCOMPARE(parental()->getRemainingTime(), 80 * 60);
        QVERIFY(!parental()->isTimeExceeded());
        clock.advance(Minute);
        parental()->checkpoint();
        QCOMPARE(parental()->getTodayUsage(), 41);
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-7"_s);

        // Once the hours have really passed, the day changes, to the day they reach.
        clock.advance(14 * 60 * Minute);
        parental()->checkpoint();
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-8"_s);
        QCOMPARE(parental()->getTodayUsage(), 0);
        QVERIFY(parental()->isCountingUsage());
    }

    // Across a restart the wall clock is all there is: the next start believes it.
    void clockMovedForwardBeforeARestart()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        storeToday(100);
        // This read is needed before the clock is moved: it makes the running instance go by 7
        // March, which the read after the jump then still shows.
        QCOMPARE(parental()->getTodayUsage(), 100);
        clock.setWall(clock.wall() + 24 * 60 * Minute);
        QCOMPARE(parental()->getTodayUsage(), 100);
        restartProgram();
        // The new instance has just the wall clock to start from, takes 8 March for a new day and
        // resets the total.
        QCOMPARE(parental()->getTodayUsage(), 0);
        QCOMPARE(store()->getString(u"last_usage_date"_s).value(), u"2024-3-8"_s);
    }

    // A running period that reaches the limit ends, and the gate is asked for; a new day
    // gives the allowance again.
    void allowanceRunningOutEndsTheSession()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->setDailyTimeLimit(1);
        // The signals come from a separate object reached through a static function, so no service
        // instance has to be at hand to connect to them.
        QSignalSpy usedUp(ParentalControlService::events(), &ParentalControlEvents::allowanceUsedUp);
        parental()->startUsageTimer();
        clock.advance(59 * Second);
        parental()->checkAllowance();
        // 59 s of a limit of 1 minute leave 1 s, so an explicit check must not end the period yet.
        QCOMPARE(usedUp.count(), 0);
        QVERIFY(parental()->isCountingUsage());

        // The last second passes: the program's own check notices without anybody asking.
        clock.advance(Second);
        // QTRY_COMPARE runs the event loop, in which the service's own check fires. Waiting does
        // not move the fake clock, so the last second has to be added beforehand.
        QTRY_COMPARE(usedUp.count(), 1);
        QVERIFY(!parental()->isCountingUsage());
        QVERIFY(parental()->isTimeExceeded());
        QCOMPARE(parental()->getRemainingTime(), 0);
        // The period was closed and not just reported, so a restart finds nothing left to count.
        QVERIFY(!store()->contains(u"usage_start_time"_s));

        clock.advance(24 * 60 * Minute);
        // On the next day the whole limit of 1 minute is there again. No period is running, so the
        // 24 hours cost nothing.
        QCOMPARE(parental()->getRemainingTime(), 60);
        QVERIFY(!parental()->isTimeExceeded());
    }

    // A parent's release of the run stops the count and hides nothing until youth mode is
    // switched on again or the child goes on through the gate.
    void releasedRunIsNotCounted()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setYouthModeEnabled(true);
        parental()->setDailyTimeLimit(1);
        // The result is an optional: a value means that just those categories are visible, no
        // value means no restriction. An empty set is something else and hides everything.
        QVERIFY(parental()->visibleCategories());
        QSignalSpy usedUp(ParentalControlService::events(), &ParentalControlEvents::allowanceUsedUp);
        QSignalSpy changed(ParentalControlService::events(), &ParentalControlEvents::restrictionsChanged);
        parental()->startUsageTimer();
        parental()->releaseThisRun();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!parental()->isCountingUsage());
        QVERIFY(!parental()->visibleCategories());
        // Five minutes would exceed the limit of 1 minute many times over if the released run were
        // still counted.
        clock.advance(5 * Minute);
        parental()->checkpoint();
        QCOMPARE(usedUp.count(), 0);
        QCOMPARE(parental()->getTodayUsage(), 0);

        restartProgram();
        // The release lives in the instance and not in the store, so the next start is restricted
        // again.
        QVERIFY(parental()->visibleCategories());
    }

    void allowedCategoriesBadInput_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("visible");
        // An invalid QVariant matches none of the branches in the test, so the key stays absent.
        QTest::addRow("missing: the default list") << QVariant() << QStringList { u"casual"_s, u"puzzle"_s, u"education"_s };
        // An empty list that is really stored is respected; the default list steps in for a
        // missing or unusable value.
        QTest::addRow("empty list: nothing") << QVariant(QStringList()) << QStringList();
        QTest::addRow("unknown codes kept, case folded") << QVariant(QStringList { u"MOBA"_s, u"Casual"_s }) << QStringList { u"moba"_s, u"casual"_s };
        QTest::addRow("not a list: the default list") << QVariant(u"casual"_s) << QStringList { u"casual"_s, u"puzzle"_s, u"education"_s };
        QTest::addRow("a number: the default list") << QVariant(7) << QStringList { u"casual"_s, u"puzzle"_s, u"education"_s };
    }

    void allowedCategoriesBadInput()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, visible);
        TestEnv env;
        FakeClock clock(morning());
        // With youth mode off there is no restriction at all, so no value comes back.
        QVERIFY(!parental()->visibleCategories());
        parental()->setYouthModeEnabled(true);
        if (stored.typeId() == QMetaType::QStringList) {
            store()->setStringList(u"allowed_categories"_s, stored.toStringList());
        } else if (stored.typeId() == QMetaType::QString) {
            store()->setString(u"allowed_categories"_s, stored.toString());
        } else if (stored.typeId() == QMetaType::Int) {
            store()->setInt(u"allowed_categories"_s, stored.toInt());
        }
        const std::optional<QSet<QString>> allowed = parental()->visibleCategories();
        QVERIFY(allowed);
        // Compared as sets, so the order of the categories plays no part.
        QCOMPARE(*allowed, QSet<QString>(visible.cbegin(), visible.cend()));
    }

    void lockoutMessage() { QCOMPARE(ParentalControlService::lockoutMessage(60), u"尝试次数过多，请在60秒后重试"_s); }

    // Five wrong entries in a row lock the password for 60 s, doubling up to 15 min; a right
    // entry while locked is refused too; after the wait it is taken and clears the count.
    void wrongEntriesLockThePassword()
    {
        TestEnv env;
        FakeClock clock(morning());
        using Attempt = ParentalControlService::PasswordAttempt;
        parental()->setParentalPassword(u"123456"_s);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(parental()->attemptParentalPassword(u"000000"_s).outcome, Attempt::Wrong);
        }
        Attempt fifth = parental()->attemptParentalPassword(u"000000"_s);
        // The fifth entry itself reports the lock; it is not answered as a plain wrong entry
        // first.
        QCOMPARE(fifth.outcome, Attempt::LockedOut);
        QCOMPARE(fifth.secondsLeft, 60);

        clock.advance(20 * Second + 500);
        Attempt refused = parental()->attemptParentalPassword(u"123456"_s);
        QCOMPARE(refused.outcome, Attempt::LockedOut);
        // 20.5 s of the 60 have passed. The 39.5 s left are rounded up to 40, so the display does
        // not reach 0 while the lock still holds.
        QCOMPARE(refused.secondsLeft, 40);
        // The plain yes-or-no check honours the lock too, otherwise it would offer a way around
        // the wait.
        QVERIFY(!parental()->verifyParentalPassword(u"123456"_s));

        // Each further wrong entry after a wait doubles the next one, up to 15 minutes.
        qint64 wait = 60;
        // Doubling gives 120, 240 and 480; the next would be 960 and is cut to 900, where it
        // stays.
        for (const qint64 next : { 120, 240, 480, 900, 900 }) {
            clock.advance(wait * Second);
            // The wait is over exactly when its last second has passed, while the count of
            // failures is kept. That is why a single wrong entry is enough to lock again.
            QCOMPARE(parental()->passwordLockSecondsLeft(), 0);
            const Attempt wrong = parental()->attemptParentalPassword(u"654321"_s);
            QCOMPARE(wrong.outcome, Attempt::LockedOut);
            QCOMPARE(wrong.secondsLeft, next);
            wait = next;
        }

        clock.advance(wait * Second);
        QVERIFY(parental()->attemptParentalPassword(u"123456"_s).accepted());
        QVERIFY(!store()->contains(u"parental_password_failures"_s));
        // Four wrong entries without a lock show that the count began anew at 0. With the old
        // count left in place the first of them would have locked.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(parental()->attemptParentalPassword(u"000000"_s).outcome, Attempt::Wrong);
        }
        QVERIFY(parental()->verifyParentalPassword(u"123456"_s));
    }

    // The wait survives a restart, and setting the clock back shortens it neither within a run
    // nor across a restart.
    void lockoutSurvivesRestartAndClockSetBack()
    {
        TestEnv env;
        FakeClock clock(morning());
        parental()->setParentalPassword(u"123456"_s);
        for (int i = 0; i < 5; ++i) {
            parental()->attemptParentalPassword(u"000000"_s);
        }
        QCOMPARE(parental()->passwordLockSecondsLeft(), 60);

        clock.advance(10 * Second);
        restartProgram();
        // The lock is kept in the store: 10 of the 60 s have passed on the wall clock, so the new
        // instance reports 50.
        QCOMPARE(parental()->passwordLockSecondsLeft(), 50);
        QVERIFY(!parental()->verifyParentalPassword(u"123456"_s));

        clock.setWall(clock.wall() - 60 * Minute);
        // The hour taken off the wall clock changes nothing, as the running instance measures the
        // wait by the monotonic clock; 5 s later 45 are left.
        QCOMPARE(parental()->passwordLockSecondsLeft(), 50);
        clock.advance(5 * Second);
        QCOMPARE(parental()->passwordLockSecondsLeft(), 45);

        // Restarted with the clock still an hour back: the whole wait again, never less.
        restartProgram();
        QCOMPARE(parental()->passwordLockSecondsLeft(), 60);
        clock.advance(60 * Second);
        // Starting over at 60 does not mean locked for good: once the wait has run its course, the
        // right password is taken even with the clock still behind.
        QCOMPARE(parental()->passwordLockSecondsLeft(), 0);
        QVERIFY(parental()->verifyParentalPassword(u"123456"_s));
    }

    void oddPasswordEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addRow("10000 digits") << QString(10000, u'1');
        QTest::addRow("10000 letters") << QString(10000, u'x');
        QTest::addRow("not digits") << u"12345a"_s;
        QTest::addRow("empty") << QString();
    }

    // Anything typed or handed in is one wrong entry, never a crash or a pass.
    void oddPasswordEntries()
    {
        QFETCH(QString, entry);
        TestEnv env;
        FakeClock clock(morning());
        parental()->setParentalPassword(u"123456"_s);
        QCOMPARE(parental()->attemptParentalPassword(entry).outcome, ParentalControlService::PasswordAttempt::Wrong);
        // The failure is stored with the entry, so a restart between tries does not clear the
        // count.
        QCOMPARE(store()->getInt(u"parental_password_failures"_s).value(), 1);
    }
};

QTEST_GUILESS_MAIN(TestParentalControl)
#include "tst_parentalcontrol.moc"
