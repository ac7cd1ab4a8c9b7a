/*
 * Decides whether the user gets past the youth mode gate, and on which terms. start() reads the
 * time status from ParentalControlService and runs one of two timers: a countdown while time is
 * left, a slower recheck once it is gone. The ways out, in youth mode, released for this run or
 * with the mode switched off, meet in leaveToMainPage(), which sets m_left so that later actions
 * do nothing. The two parental ways also need m_parentVerified, which verifyParent() sets when the
 * service accepts the password.
 */
#include "youthmodeverificationcontroller.h"

#include "diagnostics.h"
#include "messagequeue.h"
#include "navigation.h"
#include "parentalcontrolservice.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

YouthModeVerificationController::YouthModeVerificationController(QObject *parent)
    : QObject(parent)
{
    // Both timers repeat, and neither runs until start() calls checkTimeStatus().
    m_countdown.setInterval(1s);
    connect(&m_countdown, &QTimer::timeout, this, &YouthModeVerificationController::tick);
    m_recheck.setInterval(1min);
    connect(&m_recheck, &QTimer::timeout, this, &YouthModeVerificationController::checkTimeStatus);
}

void YouthModeVerificationController::setAboveRun(bool aboveRun)
{
    if (aboveRun != m_aboveRun) {
        m_aboveRun = aboveRun;
        Q_EMIT aboveRunChanged();
    }
}

QString YouthModeVerificationController::remainingText() const
{
    return ParentalControlService::formatTimeInSeconds(m_remainingSeconds);
}

void YouthModeVerificationController::setPasswordShown(bool shown)
{
    if (shown != m_passwordShown) {
        m_passwordShown = shown;
        Q_EMIT passwordShownChanged();
    }
}

void YouthModeVerificationController::setPassword(const QString &password)
{
    QString digits;
    for (const QChar c : password) {
        if (c >= u'0' && c <= u'9' && digits.size() < 6) {
            digits.append(c);
        }
    }
    if (digits != m_password) {
        m_password = digits;
    }
    // Also when the field held something the filter dropped, so the field shows the digits.
    Q_EMIT passwordChanged();
}

void YouthModeVerificationController::start()
{
    checkTimeStatus();
}

void YouthModeVerificationController::checkTimeStatus()
{
    ParentalControlService *parental = ParentalControlService::instance();
    m_timeExceeded = parental->isTimeExceeded();
    m_remainingSeconds = parental->getRemainingTime();
    // Both are stopped first, so at most one runs afterwards. With no time left the recheck comes
    // back here each minute and restarts the countdown once the service reports new time.
    m_countdown.stop();
    m_recheck.stop();
    if (!m_timeExceeded && m_remainingSeconds > 0) {
        m_countdown.start();
    } else if (!m_left) {
        m_recheck.start();
    }
    // Sent after the timers are switched, because countdownRunning is read from m_countdown and
    // shares this signal.
    Q_EMIT timeStatusChanged();
}

void YouthModeVerificationController::tick()
{
    ParentalControlService *parental = ParentalControlService::instance();
    // Asked from the service instead of counted down here, so a late or skipped tick does not make
    // the display drift.
    m_remainingSeconds = parental->getRemainingTime();
    m_timeExceeded = parental->isTimeExceeded();
    if (m_timeExceeded || m_remainingSeconds < 1) {
        m_countdown.stop();
        if (!m_left) {
            m_recheck.start();
        }
    }
    Q_EMIT timeStatusChanged();
}

void YouthModeVerificationController::continueInYouthMode()
{
    if (m_left) {
        return;
    }
    ParentalControlService *parental = ParentalControlService::instance();
    // The button is gone once the time is used up; a press that races the countdown's last
    // second must not start a period anyway.
    if (m_timeExceeded || parental->isTimeExceeded()) {
        checkTimeStatus();
        return;
    }
    Diagnostics::line(u"DEBUG: 继续使用青少年模式"_s);
    const qint64 usage = parental->getTodayUsage();
    const qint64 limit = parental->getDailyTimeLimit();
    Diagnostics::line(u"DEBUG: 当前已使用时间: %1分钟, 限制时间: %2分钟"_s.arg(usage).arg(limit));
    parental->startUsageTimer();
    Diagnostics::line(u"DEBUG: 已开始计时"_s);
    Diagnostics::line(u"DEBUG: 直接导航到MainPage"_s);
    leaveToMainPage(true);
}

void YouthModeVerificationController::verifyParent()
{
    if (m_left) {
        return;
    }
    // An empty field is answered here and does not reach the service as an attempt.
    if (m_password.isEmpty()) {
        MessageQueue::instance()->failure(u"请输入家长密码"_s);
        return;
    }
    const ParentalControlService::PasswordAttempt attempt = ParentalControlService::instance()->attemptParentalPassword(m_password);
    switch (attempt.outcome) {
    case ParentalControlService::PasswordAttempt::Accepted:
        // Stays set for the life of this object, so the options keep working after the sheet is
        // closed. The return skips the clearing below, which is for refused entries.
        m_parentVerified = true;
        Q_EMIT optionsSheetRequested();
        return;
    case ParentalControlService::PasswordAttempt::LockedOut:
        MessageQueue::instance()->failure(ParentalControlService::lockoutMessage(attempt.secondsLeft));
        break;
    case ParentalControlService::PasswordAttempt::Wrong:
        MessageQueue::instance()->failure(u"密码错误，请重试"_s);
        break;
    }
    setPassword({});
}

void YouthModeVerificationController::allowWithoutRestrictions()
{
    if (m_parentVerified && !m_left) {
        // Lets this run through without calling setYouthModeEnabled(), unlike confirmTurnOff().
        ParentalControlService::instance()->releaseThisRun();
        leaveToMainPage(false);
    }
}

void YouthModeVerificationController::requestTurnOff()
{
    if (m_parentVerified && !m_left) {
        Q_EMIT turnOffDialogRequested();
    }
}

void YouthModeVerificationController::confirmTurnOff()
{
    // Tested again here, since the page can call this without going through requestTurnOff().
    if (!m_parentVerified || m_left) {
        return;
    }
    ParentalControlService::instance()->setYouthModeEnabled(false);
    leaveToMainPage(false);
    MessageQueue::instance()->success(u"青少年模式已关闭"_s);
}

void YouthModeVerificationController::leaveToMainPage(bool youthMode)
{
    if (m_left) {
        return;
    }
    // Set before navigating, so a further tap or a returning settings page finds it and does
    // nothing.
    m_left = true;
    m_countdown.stop();
    m_recheck.stop();
    if (m_aboveRun) {
        // The program below goes on as it was left.
        Navigation::instance()->closeYouthGate();
        return;
    }
    Navigation::instance()->replace(u"MainPage"_s, { { u"isYouthMode"_s, youthMode } });
}

void YouthModeVerificationController::openSettings()
{
    if (!m_left) {
        showSettingsThenRecheck();
    }
}

QCoro::Task<> YouthModeVerificationController::showSettingsThenRecheck()
{
    QPointer<YouthModeVerificationController> self(this);
    co_await Navigation::instance()->pushForResult(u"YouthModeSettingsPage"_s);
    // The gate may have been destroyed or left while the settings were open. Otherwise the limit
    // may have changed there, so time and timers are worked out afresh.
    if (!self || self->m_left) {
        co_return;
    }
    self->checkTimeStatus();
}
