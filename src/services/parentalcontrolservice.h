#pragma once

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <optional>

// Youth mode's state: on or off, the daily allowance, the allowed categories, the parental
// password (kept only as a digest) and the accounting of today's use. Everything lives in the
// preference store and is read afresh in every operation, so the splash screen, the gate and
// the settings page always see the same figures.
//
// How the day's use is kept ("total_usage_today" + the running period from
// "usage_start_time"):
// - A period of use starts when the child continues past the gate (startUsageTimer).
// - While this program has a period running, every whole minute of use is moved into the
//   day's total as it completes, measured on the monotonic clock, and the start moment moves
//   on by that minute. Changing the system clock therefore never changes what has been
//   counted, and a start moment older than a minute means nobody is counting it any more.
// - When the program quits normally, the unfinished minute is added (rounded up) and the
//   period ends.
// - A period still recorded when the next one starts (the program was killed, or crashed)
//   is added up to that moment, rounded up: restarting the program never hands the allowance
//   back, and the time the program was gone counts as used, as the readers showed it.
// - The date going backwards (the clock set to an earlier day) keeps today's figures rather
//   than starting a new day. A start moment in the future (the clock set back within the
//   day) counts as no use for the running minute, which is charged as a whole minute at the
//   next step that adds time; everything before it is already in the total.
// - Within one run the date moves on only as far as the time that really passed: the wall
//   clock set forward a day does not hand out a new allowance until a clock that nobody can
//   set (one that keeps counting through sleep) agrees. A new run trusts the wall clock again.
// - While a period runs, the program checks every second whether the allowance is used up;
//   then the period ends and allowanceUsedUp() is announced, so that the gate can close the
//   session.
//
// The parental password check counts wrong entries in a row (stored, so a restart forgives
// nothing). From the fifth one on, entries are refused for a while: 60 s, doubling with
// every further wrong entry up to 15 min. The wait is measured like the day's use: on the
// monotonic clock within a run, and never shorter than the stored moment allows after one.
// What the screens follow of youth mode while the program runs. It outlives the service
// instance (tests replace that), so a connection made once keeps working.
class ParentalControlEvents : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Youth mode, the allowed categories or this run's parental release changed.
    void restrictionsChanged();
    // A running period reached the day's limit and has ended.
    void allowanceUsedUp();
};

class ParentalControlService : public QObject
{
    Q_OBJECT

public:
    // Wall time and monotonic time in milliseconds; tests move both by hand. bootMs is the
    // clock that keeps counting through sleep; when a test leaves it empty, monotonicMs
    // stands in for it.
    struct Clock
    {
        std::function<qint64()> wallMs;
        std::function<qint64()> monotonicMs;
        std::function<qint64()> bootMs = {};
    };

    static ParentalControlEvents *events();

    // One entry of the parental password.
    struct PasswordAttempt
    {
        enum Outcome {
            Accepted,
            Wrong,
            // Refused without being checked: too many wrong entries in a row.
            LockedOut,
        };
        Outcome outcome = Wrong;
        // While locked out: whole seconds until entries are taken again, rounded up.
        qint64 secondsLeft = 0;
        [[nodiscard]] bool accepted() const { return outcome == Accepted; }
    };
    static constexpr int FreeAttempts = 5;
    static constexpr qint64 FirstLockSeconds = 60;
    static constexpr qint64 LongestLockSeconds = 15 * 60;
    // "尝试次数过多，请在N秒后重试".
    [[nodiscard]] static QString lockoutMessage(qint64 seconds);

    static ParentalControlService *instance();
    // Installs a clock for tests; a default-constructed Clock restores the system clocks.
    static void setClockForTesting(Clock clock);
    // Drops the instance as a killed process would: a running period stays recorded.
    static void resetInstanceForTesting();

    [[nodiscard]] static qint64 nowMs();
    // "2024-3-7": the local calendar date without leading zeros.
    [[nodiscard]] static QString dayKey(const QDate &date);
    [[nodiscard]] static QString todayKey();
    // The date a stored day key ("last_usage_date") names; an invalid date when the text is
    // not a day key as dayKey() writes it.
    [[nodiscard]] static QDate parseDayKey(const QString &text);
    // SHA-256 over the UTF-8 of password + salt, as 64 lower-case hexadecimal digits.
    [[nodiscard]] static QString passwordDigest(const QString &password);
    // LUMORA_PARENTAL_SALT; changing it invalidates every stored parental password.
    [[nodiscard]] static QString passwordSalt();

    [[nodiscard]] bool isYouthModeEnabled() const;
    void setYouthModeEnabled(bool enabled);
    [[nodiscard]] qint64 getDailyTimeLimit() const;
    void setDailyTimeLimit(qint64 minutes);
    [[nodiscard]] QStringList getAllowedCategories() const;
    void setAllowedCategories(const QStringList &categories);
    [[nodiscard]] bool hasParentalPassword() const;
    void setParentalPassword(const QString &password);
    // Every check of an entered password goes through here: a wrong entry counts towards the
    // lockout, a right one clears it. False as well while entries are refused.
    bool verifyParentalPassword(const QString &password);
    PasswordAttempt attemptParentalPassword(const QString &password);
    // Seconds until entries are taken again; 0 when they are taken now.
    qint64 passwordLockSecondsLeft();

    // The categories a child may see now, lower-cased for comparison with a game's category;
    // none when nothing is hidden (youth mode off, or a parent released this run).
    [[nodiscard]] std::optional<QSet<QString>> visibleCategories() const;
    // A parent let this run continue without youth mode's restrictions ("允许继续使用"): no
    // period is counted and nothing is hidden until the next start, or until youth mode is
    // switched on again.
    void releaseThisRun();
    [[nodiscard]] bool isRunReleased() const { return m_released; }

    void startUsageTimer();
    qint64 getTodayUsage();
    qint64 getRemainingTime();
    qint64 getRemainingTimeInMinutes();
    bool isTimeExceeded();

    [[nodiscard]] static QString formatTime(qint64 minutes);
    [[nodiscard]] static QString formatTimeInSeconds(qint64 seconds);

    QVariantMap getYouthModeConfigForSettings();
    void resetYouthModeSettings();

    // Moves the minutes completed since the last checkpoint into the day's total. Runs every
    // minute while this program has a period running.
    void checkpoint();
    // Ends this program's running period, adding its unfinished minute. Runs at quit.
    void endUsagePeriod();
    // Once the running period has reached the limit, it ends and allowanceUsedUp() is
    // announced. Runs every second while this program has a period running.
    void checkAllowance();
    [[nodiscard]] bool isCountingUsage() const { return m_counting; }

    static inline const QString YouthModeEnabledKey = QStringLiteral("youth_mode_enabled");
    static inline const QString ParentalPasswordKey = QStringLiteral("parental_password");
    static inline const QString DailyTimeLimitKey = QStringLiteral("daily_time_limit");
    static inline const QString AllowedCategoriesKey = QStringLiteral("allowed_categories");
    static inline const QString UsageStartTimeKey = QStringLiteral("usage_start_time");
    static inline const QString TotalUsageTodayKey = QStringLiteral("total_usage_today");
    static inline const QString LastUsageDateKey = QStringLiteral("last_usage_date");
    static inline const QString PasswordFailuresKey = QStringLiteral("parental_password_failures");
    static inline const QString PasswordLockStartKey = QStringLiteral("parental_password_lock_start");
    static inline const QString PasswordLockSecondsKey = QStringLiteral("parental_password_lock_seconds");

private:
    explicit ParentalControlService(QObject *parent = nullptr);

    // The running period as the store records it.
    struct Period
    {
        enum State {
            None,
            Running,
            // Before 1970 or not an integer: nothing can be said about it.
            Unreadable,
        };
        State state = None;
        // Milliseconds since the start; 0 while the start lies in the future.
        qint64 elapsedMs = 0;
        bool startInFuture = false;
    };

    // New-day reset when the stored figures belong to an earlier day; true when it happened.
    bool rollOverIfNewDay(qint64 now);
    // The local date at wall time `now`, no later than the time that passed in this run allows.
    [[nodiscard]] QDate currentDate(qint64 now) const;
    // Milliseconds of the current lockout still to wait on the monotonic clock; 0 when none.
    qint64 lockRemainingMs();
    void clearPasswordFailures();
    [[nodiscard]] qint64 readTotal(qint64 limit) const;
    [[nodiscard]] Period readPeriod(qint64 now) const;
    // Adds a period the store still records (from a program that did not quit) to the total.
    void foldRecordedPeriod(qint64 now);
    void beginCounting();
    void stopCounting();

    QTimer m_checkpointTimer;
    bool m_counting = false;
    bool m_quitHooked = false;
    // Monotonic moment up to which this program's use has been added to the total.
    qint64 m_countedUpTo = 0;
    // Wall and sleep-counting clock read together when this run began.
    qint64 m_runStartWall = 0;
    qint64 m_runStartBoot = 0;
    bool m_released = false;
    // The lockout as this run measures it: the stored start it belongs to, and how much of it
    // had passed at the monotonic moment it was first seen.
    struct LockView
    {
        qint64 storedStart = 0;
        qint64 passedMs = 0;
        qint64 seenAt = 0;
    };
    std::optional<LockView> m_lock;
};
