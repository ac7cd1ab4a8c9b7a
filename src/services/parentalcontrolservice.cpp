/*
 * Enforces youth mode: which game categories may be shown, how many minutes a day may be played,
 * and the parental password with its growing lockout. The figures live in the PreferenceStore, so
 * they outlast a restart, while the running period is measured on a monotonic clock that setting
 * the system time does not move. startUsageTimer opens a period, a one-second timer moves whole
 * minutes into the day's total, and endUsagePeriod books the rest. Readers and writers of usage
 * call rollOverIfNewDay first, so no figure of an earlier day is used. Damaged values are mostly
 * read in the restrictive direction.
 */
#include "parentalcontrolservice.h"

#include "bootclock.h"
#include "diagnostics.h"
#include "preferencestore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
ParentalControlService *s_instance = nullptr;
// A function left unset here falls back to a real clock, so a test can replace just the clocks it
// needs.
ParentalControlService::Clock s_clock;

constexpr qint64 MinuteMs = 60000;
// How far the wall clock may run ahead of the time that passed in this run before the date
// stops following it: the corrections of a synchronised clock stay well inside it.
constexpr qint64 ClockToleranceMs = 10 * MinuteMs;
// Far beyond any real allowance; keeps the arithmetic on stored figures from overflowing.
constexpr qint64 MaxMinutes = 1000000000;

const QString DefaultSalt = u"PlumTwigHash917"_s;

// Milliseconds since the first call, which starts the timer. Only differences between two readings
// mean anything, and none of them may be stored for a later run.
qint64 monotonicMs()
{
    if (s_clock.monotonicMs) {
        return s_clock.monotonicMs();
    }
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer.elapsed();
}

qint64 bootMs()
{
    if (s_clock.bootMs) {
        return s_clock.bootMs();
    }
    // A test that replaces only the monotonic clock moves this one along with it, so the two
    // cannot drift apart.
    if (s_clock.monotonicMs) {
        return s_clock.monotonicMs();
    }
    return Platform::bootClockMs();
}

QDate localDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

// Rounds up to whole minutes: 1 ms and 60000 ms both give 1, 60001 ms gives 2, and zero or less
// gives 0.
qint64 ceilMinutes(qint64 ms)
{
    return ms <= 0 ? 0 : (ms + MinuteMs - 1) / MinuteMs;
}

// Accepts lower-case hex only, the form passwordDigest writes.
bool isDigest(const QString &text)
{
    static const QRegularExpression pattern(u"^[0-9a-f]{64}$"_s);
    return pattern.match(text).hasMatch();
}

// Compares without stopping at the first difference, so the time taken says nothing about
// how much of a guess was right.
bool equalDigests(const QString &a, const QString &b)
{
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    if (x.size() != y.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    }
    return diff == 0;
}
}

// Lives apart from the service instance and is never deleted, so connections made to it survive
// resetInstanceForTesting.
ParentalControlEvents *ParentalControlService::events()
{
    static auto *events = new ParentalControlEvents;
    return events;
}

QString ParentalControlService::lockoutMessage(qint64 seconds)
{
    return u"尝试次数过多，请在%1秒后重试"_s.arg(seconds);
}

ParentalControlService *ParentalControlService::instance()
{
    if (!s_instance) {
        s_instance = new ParentalControlService;
    }
    return s_instance;
}

// Set the clock before the instance is created: the constructor records the start of the run, and
// an existing instance would compare the new clock with starts taken from the old one.
void ParentalControlService::setClockForTesting(Clock clock)
{
    s_clock = std::move(clock);
}

void ParentalControlService::resetInstanceForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

// The wall and boot readings are taken together because currentDate later adds the boot time
// passed to the wall time recorded here. The timer is only prepared; beginCounting starts it.
ParentalControlService::ParentalControlService(QObject *parent)
    : QObject(parent)
    , m_runStartWall(nowMs())
    , m_runStartBoot(bootMs())
{
    // Every second, so the session ends when the allowance does, not up to a minute later.
    m_checkpointTimer.setInterval(1s);
    connect(&m_checkpointTimer, &QTimer::timeout, this, &ParentalControlService::checkAllowance);
}

qint64 ParentalControlService::nowMs()
{
    return s_clock.wallMs ? s_clock.wallMs() : QDateTime::currentMSecsSinceEpoch();
}

// Month and day carry no leading zeros, so the fifth of March ends in "-3-5". Stored keys are
// compared as text, which makes this exact form part of the stored format.
QString ParentalControlService::dayKey(const QDate &date)
{
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

QDate ParentalControlService::parseDayKey(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 3) {
        return {};
    }
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    const QDate date(parts[0].toInt(&okYear), parts[1].toInt(&okMonth), parts[2].toInt(&okDay));
    // Converting back and comparing rejects spellings dayKey would not produce, such as "-03-05",
    // which could otherwise never equal today's key as text.
    if (!okYear || !okMonth || !okDay || !date.isValid() || dayKey(date) != text) {
        return {};
    }
    return date;
}

// Follows the wall clock as it stands, without the limit currentDate applies for the roll-over.
QString ParentalControlService::todayKey()
{
    return dayKey(localDate(nowMs()));
}

// The salt goes into each digest, so a password stored under one value no longer verifies once the
// environment variable changes.
QString ParentalControlService::passwordSalt()
{
    const QString salt = qEnvironmentVariable("LUMORA_PARENTAL_SALT");
    return salt.isEmpty() ? DefaultSalt : salt;
}

QString ParentalControlService::passwordDigest(const QString &password)
{
    const QByteArray digest = QCryptographicHash::hash((password + passwordSalt()).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

bool ParentalControlService::isYouthModeEnabled() const
{
    const PrefValue<bool> value = PreferenceStore::instance()->getBool(YouthModeEnabledKey);
    // A value that is not a boolean cannot say "off": the restriction stays.
    return value.isWrongType() || value.valueOr(false);
}

void ParentalControlService::setYouthModeEnabled(bool enabled)
{
    // Read before the write below, because only a change from off to on may cancel a release;
    // saving "on" again leaves it alone.
    const bool wasEnabled = isYouthModeEnabled();
    PreferenceStore::instance()->setBool(YouthModeEnabledKey, enabled);
    // Switching youth mode on again takes back a parent's release of this run.
    if (enabled && !wasEnabled) {
        m_released = false;
    }
    Q_EMIT events()->restrictionsChanged();
}

// Minutes per day: 120 when nothing was stored, and 0, meaning no play at all, when the stored
// value is unreadable or negative. The upper bound lets callers multiply by 60 or by MinuteMs
// without overflow.
qint64 ParentalControlService::getDailyTimeLimit() const
{
    const PrefValue<qint64> value = PreferenceStore::instance()->getInt(DailyTimeLimitKey);
    if (value.isMissing()) {
        return 120;
    }
    if (value.isWrongType()) {
        return 0;
    }
    if (value.value() < 0) {
        Diagnostics::line(u"DEBUG: 每日时长限制为负数(%1)，按0分钟处理"_s.arg(value.value()));
        return 0;
    }
    return std::min(value.value(), MaxMinutes);
}

void ParentalControlService::setDailyTimeLimit(qint64 minutes)
{
    PreferenceStore::instance()->setInt(DailyTimeLimitKey, minutes);
}

QStringList ParentalControlService::getAllowedCategories() const
{
    const PrefValue<QStringList> value = PreferenceStore::instance()->getStringList(AllowedCategoriesKey);
    // A value that is not a list reads as the default list, as a missing one does.
    if (!value.has()) {
        return { u"casual"_s, u"puzzle"_s, u"education"_s };
    }
    return value.value();
}

void ParentalControlService::setAllowedCategories(const QStringList &categories)
{
    PreferenceStore::instance()->setStringList(AllowedCategoriesKey, categories);
    Q_EMIT events()->restrictionsChanged();
}

// No value means nothing is filtered, while an empty set means no category is allowed; callers
// must keep the two apart. Codes are lower-cased here, so the category they are compared with has
// to be lower-cased too.
std::optional<QSet<QString>> ParentalControlService::visibleCategories() const
{
    if (m_released || !isYouthModeEnabled()) {
        return std::nullopt;
    }
    QSet<QString> codes;
    for (const QString &code : getAllowedCategories()) {
        codes.insert(code.toLower());
    }
    return codes;
}

void ParentalControlService::releaseThisRun()
{
    // Held in memory only, so a restart brings the restriction back. The open period is booked
    // next, which keeps the time played so far in the total.
    m_released = true;
    endUsagePeriod();
    Q_EMIT events()->restrictionsChanged();
}

// An unreadable entry still counts as a password, so damage to the record does not look like a
// fresh installation.
bool ParentalControlService::hasParentalPassword() const
{
    return !PreferenceStore::instance()->getString(ParentalPasswordKey).isMissing();
}

void ParentalControlService::setParentalPassword(const QString &password)
{
    PreferenceStore::instance()->setString(ParentalPasswordKey, passwordDigest(password));
    clearPasswordFailures();
}

// Shares the counted path: a wrong entry here moves towards the lockout, and during one even the
// right password returns false.
bool ParentalControlService::verifyParentalPassword(const QString &password)
{
    return attemptParentalPassword(password).accepted();
}

ParentalControlService::PasswordAttempt ParentalControlService::attemptParentalPassword(const QString &password)
{
    // Comes before any comparison, so entries made during a wait are neither checked nor counted.
    // The seconds are rounded up: with 1 ms left the caller is told 1, not 0.
    const qint64 waitMs = lockRemainingMs();
    if (waitMs > 0) {
        return { PasswordAttempt::LockedOut, (waitMs + 999) / 1000 };
    }
    PreferenceStore *store = PreferenceStore::instance();
    const PrefValue<QString> stored = store->getString(ParentalPasswordKey);
    if (stored.isMissing() || stored.isWrongType()) {
        // Nothing to guess: no entry counts.
        return { PasswordAttempt::Wrong, 0 };
    }
    if (!isDigest(stored.value())) {
        Diagnostics::line(u"DEBUG: 家长密码记录不是64位十六进制摘要，无法验证"_s);
        return { PasswordAttempt::Wrong, 0 };
    }
    if (equalDigests(stored.value(), passwordDigest(password))) {
        clearPasswordFailures();
        return { PasswordAttempt::Accepted, 0 };
    }

    const PrefValue<qint64> counted = store->getInt(PasswordFailuresKey);
    // A count that cannot be read has reached the lockout already.
    qint64 failures = counted.isMissing() ? 0 : counted.isWrongType() ? FreeAttempts : std::clamp<qint64>(counted.value(), 0, 1000000);
    // The count is stored and outlives the wait; only an accepted or newly set password or a reset
    // clears it. The first wrong entry after a wait therefore locks again at once, for longer.
    ++failures;
    store->setInt(PasswordFailuresKey, failures);
    if (failures < FreeAttempts) {
        return { PasswordAttempt::Wrong, 0 };
    }
    // The failure that reaches FreeAttempts gives 0 doublings, and the following ones give 2, 4
    // and 8 times FirstLockSeconds, capped at the longest wait. From 4 doublings on the shift is
    // skipped, which also keeps it from overflowing.
    const qint64 doublings = failures - FreeAttempts;
    const qint64 seconds = doublings >= 4 ? LongestLockSeconds : std::min(FirstLockSeconds << doublings, LongestLockSeconds);
    const qint64 now = nowMs();
    store->setInt(PasswordLockStartKey, now);
    store->setInt(PasswordLockSecondsKey, seconds);
    // Uses the same start as the store, so lockRemainingMs recognises this lock and times it on
    // the monotonic clock from zero.
    m_lock = LockView { now, 0, monotonicMs() };
    Diagnostics::line(u"DEBUG: 家长密码连续错误%1次，%2秒内不再验证"_s.arg(failures).arg(seconds));
    return { PasswordAttempt::LockedOut, seconds };
}

// Milliseconds still to wait, 0 when free to try. The stored start and length carry the lock over
// a restart; m_lock remembers how much had passed when this run first saw it, so later changes of
// the wall clock make no difference.
qint64 ParentalControlService::lockRemainingMs()
{
    PreferenceStore *store = PreferenceStore::instance();
    const PrefValue<qint64> seconds = store->getInt(PasswordLockSecondsKey);
    PrefValue<qint64> start = store->getInt(PasswordLockStartKey);
    if (seconds.isMissing() && start.isMissing()) {
        m_lock.reset();
        return 0;
    }
    // Damaged figures never shorten a wait: an unreadable length is the longest one, an
    // unreadable start begins the wait now.
    const qint64 durationMs = (seconds.has() ? std::clamp<qint64>(seconds.value(), 0, LongestLockSeconds) : LongestLockSeconds) * 1000;
    if (!start.has()) {
        store->setInt(PasswordLockStartKey, nowMs());
        start = store->getInt(PasswordLockStartKey);
    }
    // A different stored start means another lock than the one remembered, so the time passed has
    // to be worked out afresh.
    if (!m_lock || m_lock->storedStart != start.value()) {
        // First seen in this run: the wall clock is all there is to go by, and a start in the
        // future (the clock set back since) counts as just begun.
        m_lock = LockView { start.value(), std::clamp<qint64>(nowMs() - start.value(), 0, durationMs), monotonicMs() };
    }
    // With a 60 s lock first seen 20 s after its start, passedMs is 20000; 15 s later 35000 ms
    // have passed and 25000 remain.
    const qint64 passed = m_lock->passedMs + std::max<qint64>(0, monotonicMs() - m_lock->seenAt);
    return std::max<qint64>(0, durationMs - passed);
}

qint64 ParentalControlService::passwordLockSecondsLeft()
{
    return (lockRemainingMs() + 999) / 1000;
}

void ParentalControlService::clearPasswordFailures()
{
    PreferenceStore *store = PreferenceStore::instance();
    for (const QString &key : { PasswordFailuresKey, PasswordLockStartKey, PasswordLockSecondsKey }) {
        if (store->contains(key)) {
            store->remove(key);
        }
    }
    m_lock.reset();
}

// The day the usage figures belong to. It cannot run ahead of the time really passed: if the run
// began at 23:00 and the clock is moved a day forward after 5 minutes, the latest believable time
// is 23:15, still the first day.
QDate ParentalControlService::currentDate(qint64 now) const
{
    const qint64 latest = m_runStartWall + (bootMs() - m_runStartBoot) + ClockToleranceMs;
    if (now > latest) {
        return localDate(latest);
    }
    return localDate(now);
}

// True only when a new day began and the total was set to 0; callers then skip any use recorded
// before. It writes to the store, so even the getters that call it can change the figures.
bool ParentalControlService::rollOverIfNewDay(qint64 now)
{
    PreferenceStore *store = PreferenceStore::instance();
    const QDate today = currentDate(now);
    const QString todayText = dayKey(today);
    const PrefValue<QString> last = store->getString(LastUsageDateKey);
    if (last.has() && last.value() == todayText) {
        return false;
    }
    const QDate lastDate = last.has() ? parseDayKey(last.value()) : QDate();
    // A missing key is a first use and starts a day like an earlier date does. An equal date has
    // already returned above, so a valid date that fails this test lies after today.
    if (last.isMissing() || (lastDate.isValid() && lastDate < today)) {
        store->setInt(TotalUsageTodayKey, 0);
        store->setString(LastUsageDateKey, todayText);
        if (m_counting) {
            // The program is in use across midnight: the new day's use starts now.
            store->setInt(UsageStartTimeKey, now);
            // Moves together with the stored start; otherwise the time played before midnight
            // would be charged to the new day.
            m_countedUpTo = monotonicMs();
        } else {
            // A start left behind by an earlier day would otherwise be read as a period still
            // running.
            store->remove(UsageStartTimeKey);
        }
        return true;
    }
    if (lastDate.isValid()) {
        // The clock was set back to an earlier day: a new day would hand the allowance back.
        Diagnostics::line(u"DEBUG: 上次使用日期 %1 晚于今天 %2，保留今日使用记录"_s.arg(last.value(), todayText));
        return false;
    }
    // Not a day key: the figures are kept and now belong to today.
    if (last.has()) {
        Diagnostics::line(u"DEBUG: 上次使用日期无法识别(%1)，改为今天并保留使用记录"_s.arg(last.value()));
    }
    // Replacing the unreadable key lets the next call return at the first comparison and lets
    // tomorrow be recognised as a new day.
    store->setString(LastUsageDateKey, todayText);
    return false;
}

// Takes the limit so that a damaged total can be returned as exactly used up, leaving nothing for
// today.
qint64 ParentalControlService::readTotal(qint64 limit) const
{
    const PrefValue<qint64> value = PreferenceStore::instance()->getInt(TotalUsageTodayKey);
    if (value.isMissing()) {
        return 0;
    }
    // Unreadable or negative: today's allowance counts as used.
    if (value.isWrongType()) {
        return limit;
    }
    if (value.value() < 0) {
        Diagnostics::line(u"DEBUG: 今日已使用时长为负数(%1)，按已用完处理"_s.arg(value.value()));
        return limit;
    }
    return std::min(value.value(), MaxMinutes);
}

// Describes use that is not yet in the total. While this run counts, the stored start only shows
// that a period is open; otherwise it was left by an earlier run and the wall clock is the only
// measure.
ParentalControlService::Period ParentalControlService::readPeriod(qint64 now) const
{
    const PrefValue<qint64> start = PreferenceStore::instance()->getInt(UsageStartTimeKey);
    if (start.isMissing()) {
        return {};
    }
    if (start.isWrongType()) {
        return { Period::Unreadable, 0, false };
    }
    if (start.value() < 0) {
        Diagnostics::line(u"DEBUG: 使用开始时间无效(%1)，按已用完处理"_s.arg(start.value()));
        return { Period::Unreadable, 0, false };
    }
    if (m_counting) {
        // This program counts the period itself: what is not yet in the total is measured on
        // the monotonic clock, whatever the wall clock was set to meanwhile.
        return { Period::Running, std::max<qint64>(0, monotonicMs() - m_countedUpTo), false };
    }
    if (start.value() > now) {
        Diagnostics::line(u"DEBUG: 使用开始时间晚于当前时间(%1 > %2)，本段使用暂按0计算"_s.arg(start.value()).arg(now));
        // The flag separates this from a period that has just begun, so foldRecordedPeriod can
        // still charge a minute for it.
        return { Period::Running, 0, true };
    }
    return { Period::Running, now - start.value(), false };
}

// Minutes used today, with the open period rounded down: a total of 30 and 119 s of play give 31.
// Booking rounds up instead, so the figure can rise by one when the period ends.
qint64 ParentalControlService::getTodayUsage()
{
    const qint64 now = nowMs();
    if (rollOverIfNewDay(now)) {
        return 0;
    }
    const qint64 limit = getDailyTimeLimit();
    const qint64 total = readTotal(limit);
    const Period period = readPeriod(now);
    switch (period.state) {
    case Period::None:
        return total;
    case Period::Unreadable:
        return std::max(total, limit);
    case Period::Running:
        break;
    }
    return total + period.elapsedMs / MinuteMs;
}

// Seconds left today. With a limit of 120, a total of 30 and 125 s in the open period, m is 2,
// left is 88 and x is 5, which gives 88 * 60 - 5 = 5275.
qint64 ParentalControlService::getRemainingTime()
{
    const qint64 limit = getDailyTimeLimit();
    const qint64 now = nowMs();
    const QString today = dayKey(currentDate(now));
    const PrefValue<QString> last = PreferenceStore::instance()->getString(LastUsageDateKey);
    Diagnostics::line(u"DEBUG: getRemainingTime - 当前日期: "_s + today + u", 上次使用日期: "_s + (last.has() ? last.value() : u"null"_s));

    if (rollOverIfNewDay(now)) {
        const qint64 result = limit * 60;
        Diagnostics::line(u"DEBUG: 新的一天，返回完整时间限制: %1秒"_s.arg(result));
        return result;
    }

    const qint64 total = readTotal(limit);
    Diagnostics::line(u"DEBUG: 今日已使用时长: %1分钟"_s.arg(total));

    const Period period = readPeriod(now);
    if (period.state == Period::None) {
        const qint64 result = limit - total < 1 ? 0 : (limit - total) * 60;
        Diagnostics::line(u"DEBUG: 当前未在使用，剩余时间: %1秒"_s.arg(result));
        return result;
    }
    if (period.state == Period::Unreadable) {
        Diagnostics::line(u"DEBUG: 时间已用完，返回0"_s);
        return 0;
    }

    const qint64 s = period.elapsedMs / 1000;
    const qint64 m = s / 60;
    Diagnostics::line(u"DEBUG: 当前会话时间: %1秒 (%2分钟)"_s.arg(s).arg(m));
    Diagnostics::line(u"DEBUG: 总使用时间: %1分钟"_s.arg(total + m));

    const qint64 left = limit - total - m;
    // With at least one whole minute left the result stays positive, because x is at most 59.
    if (left < 1) {
        Diagnostics::line(u"DEBUG: 时间已用完，返回0"_s);
        return 0;
    }
    const qint64 x = s % 60;
    const qint64 result = left * 60 - x;
    Diagnostics::line(u"DEBUG: 剩余时间: %1分钟 - %2秒 = %3秒"_s.arg(left).arg(x).arg(result));
    return result;
}

qint64 ParentalControlService::getRemainingTimeInMinutes()
{
    const qint64 left = getDailyTimeLimit() - getTodayUsage();
    return left < 1 ? 0 : left;
}

// Reaching the limit already counts as exceeded, so a limit of 0 is exceeded from the start.
bool ParentalControlService::isTimeExceeded()
{
    return getTodayUsage() >= getDailyTimeLimit();
}

// Adds the open period to the total but leaves its start in place. The caller must move the start
// and m_countedUpTo right after, as startUsageTimer does, or the same time is charged twice.
void ParentalControlService::foldRecordedPeriod(qint64 now)
{
    PreferenceStore *store = PreferenceStore::instance();
    const qint64 limit = getDailyTimeLimit();
    const qint64 total = readTotal(limit);
    const Period period = readPeriod(now);
    qint64 newTotal = total;
    switch (period.state) {
    case Period::None:
        return;
    case Period::Unreadable:
        newTotal = std::max(total, limit);
        break;
    case Period::Running:
        if (m_counting) {
            newTotal = total + ceilMinutes(monotonicMs() - m_countedUpTo);
        } else if (period.startInFuture) {
            // The clock went back after the last minute was counted: charge that minute.
            newTotal = total + 1;
        } else {
            // Rounded up, so a total of 30 and 61 s of recorded use become 32.
            newTotal = total + ceilMinutes(period.elapsedMs);
        }
        break;
    }
    store->setInt(TotalUsageTodayKey, std::min(newTotal, MaxMinutes));
}

void ParentalControlService::startUsageTimer()
{
    const qint64 now = nowMs();
    // On a new day the total was just reset and the old period belongs to the past, so nothing is
    // folded in.
    if (!rollOverIfNewDay(now)) {
        foldRecordedPeriod(now);
    }
    // checkpoint takes a missing start as a sign that the period was ended elsewhere, so the key
    // has to exist while counting.
    PreferenceStore::instance()->setInt(UsageStartTimeKey, now);
    beginCounting();
    // The child goes on in youth mode: whatever a parent released earlier in this run is over.
    if (m_released) {
        m_released = false;
        Q_EMIT events()->restrictionsChanged();
    }
}

void ParentalControlService::beginCounting()
{
    m_counting = true;
    m_countedUpTo = monotonicMs();
    m_checkpointTimer.start();
    // The service outlives many periods, so quitting is connected once; without an application
    // object the next period tries again.
    if (!m_quitHooked && QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ParentalControlService::endUsagePeriod);
        m_quitHooked = true;
    }
}

// Writes nothing to the store: time not yet booked is lost unless the caller books it, as
// endUsagePeriod does.
void ParentalControlService::stopCounting()
{
    m_counting = false;
    m_checkpointTimer.stop();
}

void ParentalControlService::checkAllowance()
{
    // Goes first because it may book minutes or end the period, so the state is tested again
    // afterwards.
    checkpoint();
    if (!m_counting || m_released) {
        return;
    }
    const qint64 limit = getDailyTimeLimit();
    const qint64 total = readTotal(limit);
    // Works in milliseconds to hit the end within a tick: with a limit of 120, a total of 119 and
    // 59 s unbooked, 1000 ms remain and the session goes on.
    const qint64 leftMs = (limit - total) * MinuteMs - (monotonicMs() - m_countedUpTo);
    if (leftMs > 0) {
        return;
    }
    Diagnostics::line(u"DEBUG: 今日使用时间已用完，结束本次使用"_s);
    // Ends the period before the signal, so listeners see the final total. It also stops the
    // timer, which keeps the signal from repeating every second.
    endUsagePeriod();
    Q_EMIT events()->allowanceUsedUp();
}

// Moves whole minutes into the total during play, so a run that ends abruptly has already stored
// them.
void ParentalControlService::checkpoint()
{
    if (!m_counting) {
        return;
    }
    PreferenceStore *store = PreferenceStore::instance();
    const qint64 now = nowMs();
    if (rollOverIfNewDay(now)) {
        // The program is still in use past midnight: the new day's use starts now.
        store->setInt(UsageStartTimeKey, now);
        m_countedUpTo = monotonicMs();
        return;
    }
    if (!store->contains(UsageStartTimeKey)) {
        // Ended elsewhere (the settings were reset).
        stopCounting();
        return;
    }
    // Youth mode was switched off during the period: the time played is booked and counting ends.
    if (!isYouthModeEnabled()) {
        endUsagePeriod();
        return;
    }
    const qint64 played = monotonicMs() - m_countedUpTo;
    const qint64 minutes = played / MinuteMs;
    if (minutes <= 0) {
        return;
    }
    const qint64 limit = getDailyTimeLimit();
    const qint64 total = readTotal(limit);
    store->setInt(TotalUsageTodayKey, std::min(total + minutes, MaxMinutes));
    // Advances by the booked minutes rather than to the present, so the remainder is kept. After
    // 125 s, 2 minutes are booked, 5 s stay open and the stored start becomes now minus 5 s.
    m_countedUpTo += minutes * MinuteMs;
    // The start now marks the part of the period not yet in the total.
    store->setInt(UsageStartTimeKey, now - (played - minutes * MinuteMs));
}

void ParentalControlService::endUsagePeriod()
{
    // Makes a second call harmless, for example quitting after a parent's release already ended
    // the period.
    if (!m_counting) {
        return;
    }
    // Has to precede the roll-over: with counting off, a new day removes the stored start instead
    // of opening another period.
    stopCounting();
    PreferenceStore *store = PreferenceStore::instance();
    const qint64 now = nowMs();
    if (rollOverIfNewDay(now) || !store->contains(UsageStartTimeKey)) {
        return;
    }
    const qint64 limit = getDailyTimeLimit();
    const qint64 total = readTotal(limit);
    // The last started minute is charged in full, so 10 s of play cost one minute and many short
    // sessions are not free.
    const qint64 minutes = ceilMinutes(monotonicMs() - m_countedUpTo);
    store->setInt(TotalUsageTodayKey, std::min(total + minutes, MaxMinutes));
    // Without a start the next run finds no open period and does not charge the time in between.
    store->remove(UsageStartTimeKey);
}

QString ParentalControlService::formatTime(qint64 minutes)
{
    const qint64 h = minutes / 60;
    const qint64 m = ((minutes % 60) + 60) % 60;
    if (h <= 0) {
        return u"%1分钟"_s.arg(m);
    }
    return u"%1小时%2分钟"_s.arg(h).arg(m);
}

// Hours, minutes and seconds are padded to two digits, so 3725 gives 01:02:05; from 100 hours on
// the first field simply grows wider.
QString ParentalControlService::formatTimeInSeconds(qint64 seconds)
{
    if (seconds <= 0) {
        return u"00:00:00"_s;
    }
    return u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariantMap ParentalControlService::getYouthModeConfigForSettings()
{
    const bool enabled = isYouthModeEnabled();
    const qint64 timeLimit = getDailyTimeLimit();
    const QStringList allowed = getAllowedCategories();
    // May roll the day over and reset the stored total, so this call can write although the map is
    // only meant for display.
    const qint64 todayUsage = getTodayUsage();
    const qint64 remaining = getRemainingTimeInMinutes();
    return {
        { u"enabled"_s, enabled },
        { u"timeLimit"_s, timeLimit },
        { u"allowedCategories"_s, allowed },
        { u"todayUsage"_s, todayUsage },
        { u"remainingTime"_s, remaining },
        { u"timeLimitFormatted"_s, formatTime(timeLimit) },
        { u"todayUsageFormatted"_s, formatTime(todayUsage) },
        { u"remainingTimeFormatted"_s, formatTime(remaining) },
    };
}

void ParentalControlService::resetYouthModeSettings()
{
    PreferenceStore *store = PreferenceStore::instance();
    for (const QString &key :
        { YouthModeEnabledKey, ParentalPasswordKey, DailyTimeLimitKey, AllowedCategoriesKey, UsageStartTimeKey, TotalUsageTodayKey, LastUsageDateKey }) {
        store->remove(key);
    }
    // No password remains to be guessed.
    clearPasswordFailures();
    // endUsagePeriod would not do here: its roll-over check would write usage keys back into the
    // store just cleared.
    stopCounting();
    Q_EMIT events()->restrictionsChanged();
}
