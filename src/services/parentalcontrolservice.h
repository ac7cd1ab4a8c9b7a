#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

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
class ParentalControlService : public QObject
{
    Q_OBJECT

public:
    // Wall time and monotonic time in milliseconds; tests move both by hand.
    struct Clock
    {
        std::function<qint64()> wallMs;
        std::function<qint64()> monotonicMs;
    };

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
    [[nodiscard]] bool verifyParentalPassword(const QString &password) const;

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
    [[nodiscard]] bool isCountingUsage() const { return m_counting; }

    static inline const QString YouthModeEnabledKey = QStringLiteral("youth_mode_enabled");
    static inline const QString ParentalPasswordKey = QStringLiteral("parental_password");
    static inline const QString DailyTimeLimitKey = QStringLiteral("daily_time_limit");
    static inline const QString AllowedCategoriesKey = QStringLiteral("allowed_categories");
    static inline const QString UsageStartTimeKey = QStringLiteral("usage_start_time");
    static inline const QString TotalUsageTodayKey = QStringLiteral("total_usage_today");
    static inline const QString LastUsageDateKey = QStringLiteral("last_usage_date");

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
};
