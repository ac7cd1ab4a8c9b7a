/*
 * Keeps an editable copy of the youth mode settings and writes it to ParentalControlService.
 * load() fills the copy and has to run first, since the constructor reads nothing. Setters change
 * the members and signal the page; save() passes mode, limit and categories on through
 * storeSettings(). Steps that need a dialog are coroutines: askPassword() or askNewPassword() sets
 * m_dialog, emits a request and waits on m_dialogReply until the page answers or dismisses.
 * m_dialog thus works as a lock, tested through isWaitingForDialog() before a new step starts.
 */
#include "youthmodesettingscontroller.h"

#include "messagequeue.h"
#include "parentalcontrolservice.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace
{
struct Category
{
    QString code;
    QString label;
};

const QList<Category> &categoryTable()
{
    static const QList<Category> table {
        { u"casual"_s, u"休闲游戏"_s },
        { u"puzzle"_s, u"益智游戏"_s },
        { u"education"_s, u"教育游戏"_s },
        { u"action"_s, u"动作游戏"_s },
        { u"adventure"_s, u"冒险游戏"_s },
        { u"strategy"_s, u"策略游戏"_s },
        { u"sports"_s, u"体育游戏"_s },
        { u"racing"_s, u"赛车游戏"_s },
        { u"rpg"_s, u"RPG游戏"_s },
        { u"shooter"_s, u"射击游戏"_s },
        { u"simulation"_s, u"模拟游戏"_s },
        { u"legend"_s, u"传奇游戏"_s },
    };
    return table;
}

// Drops everything but ASCII digits and takes no more than maxLength of them: "1a23" with a limit
// of 2 gives "12". Digits of other scripts, which QChar::isDigit() would accept, are dropped too.
QString digitsOnly(const QString &text, int maxLength)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9' && digits.size() < maxLength) {
            digits.append(c);
        }
    }
    return digits;
}

// The size test is needed because the filter alone would pass "123" unchanged; "12a456" has the
// right size but filters to "12456" and fails.
bool isSixDigits(const QString &text)
{
    return text.size() == 6 && digitsOnly(text, 6) == text;
}
}

YouthModeSettingsController::YouthModeSettingsController(QObject *parent)
    : QObject(parent)
{
}

void YouthModeSettingsController::setNewPasswordShown(bool shown)
{
    if (shown != m_newPasswordShown) {
        m_newPasswordShown = shown;
        redraw();
    }
}

void YouthModeSettingsController::setConfirmPasswordShown(bool shown)
{
    if (shown != m_confirmPasswordShown) {
        m_confirmPasswordShown = shown;
        redraw();
    }
}

void YouthModeSettingsController::setNewPassword(const QString &text)
{
    m_newPassword = digitsOnly(text, 6);
    // Emitted even when the filtered text is unchanged: a seventh digit typed after "123456"
    // leaves the member as it was, and the field has to drop the extra one.
    Q_EMIT newPasswordChanged();
}

void YouthModeSettingsController::setConfirmPassword(const QString &text)
{
    m_confirmPassword = digitsOnly(text, 6);
    Q_EMIT confirmPasswordChanged();
}

void YouthModeSettingsController::setHoursText(const QString &text)
{
    // One digit is kept, so "12" becomes "1" and sets 60 minutes. "9" stays in the field but
    // leaves the limit alone, and an empty field stays empty while the limit becomes 120.
    m_hoursText = digitsOnly(text, 1);
    Q_EMIT hoursTextChanged();
    bool isNumber = false;
    int hours = m_hoursText.toInt(&isNumber);
    if (!isNumber) {
        hours = 2;
    }
    if (hours >= 1 && hours <= 8) {
        m_dailyLimit = hours * 60;
        redraw();
    }
}

QString YouthModeSettingsController::dailyLimitText() const
{
    return ParentalControlService::formatTime(m_dailyLimit);
}

QVariantList YouthModeSettingsController::categories() const
{
    QVariantList list;
    for (const Category &category : categoryTable()) {
        list.append(QVariantMap {
            { u"code"_s, category.code },
            { u"label"_s, category.label },
            { u"selected"_s, m_allowedCategories.contains(category.code) },
        });
    }
    return list;
}

QString YouthModeSettingsController::todayUsageText() const
{
    return m_usage ? m_usage->todayUsageText : QString();
}

QString YouthModeSettingsController::remainingTimeText() const
{
    return m_usage ? m_usage->remainingTimeText : QString();
}

double YouthModeSettingsController::usageProgress() const
{
    if (!m_usage) {
        return 0;
    }
    // Avoids a division by zero; with no allowance the progress is full. Otherwise 30 of 120 gives
    // 0.25, and 150 of 120 is held at 1.
    if (m_usage->timeLimit <= 0) {
        return 1;
    }
    return std::clamp(static_cast<double>(m_usage->todayUsage) / static_cast<double>(m_usage->timeLimit), 0.0, 1.0);
}

bool YouthModeSettingsController::usageOverLimit() const
{
    // Reaching the limit exactly counts as over; until the usage has been read the result is
    // false.
    return m_usage && m_usage->todayUsage >= m_usage->timeLimit;
}

void YouthModeSettingsController::load()
{
    ParentalControlService *parental = ParentalControlService::instance();
    m_youthModeOn = parental->isYouthModeEnabled();
    m_passwordSet = parental->hasParentalPassword();
    m_dailyLimit = parental->getDailyTimeLimit();
    m_allowedCategories = parental->getAllowedCategories();
    // Set directly instead of through setHoursText(), which would change the limit: a stored 90
    // shows as "1" by integer division, and the setter would turn it into 60.
    m_hoursText = QString::number(m_dailyLimit / 60);
    Q_EMIT hoursTextChanged();
    redraw();
}

void YouthModeSettingsController::redraw()
{
    Q_EMIT changed();
    refreshUsage();
}

void YouthModeSettingsController::refreshUsage()
{
    // The page's unsaved values are not passed along; an edited limit reaches the service only
    // through storeSettings().
    const QVariantMap config = ParentalControlService::instance()->getYouthModeConfigForSettings();
    m_usage = Usage {
        config.value(u"todayUsage"_s).toLongLong(),
        config.value(u"timeLimit"_s).toLongLong(),
        config.value(u"todayUsageFormatted"_s).toString(),
        config.value(u"remainingTimeFormatted"_s).toString(),
    };
    Q_EMIT usageChanged();
}

void YouthModeSettingsController::setYouthModeOn(bool on)
{
    // A switch that arrives while a dialog is open is ignored, because a second step would replace
    // the reply the first one waits for.
    if (on == m_youthModeOn || isWaitingForDialog()) {
        return;
    }
    if (on) {
        m_youthModeOn = true;
        redraw();
        return;
    }
    disableYouthMode();
}

QCoro::Task<> YouthModeSettingsController::disableYouthMode()
{
    // The page can be destroyed while the dialog is open. This pointer lives in the coroutine
    // frame and turns null then, so it is tested before any member is touched.
    QPointer<YouthModeSettingsController> self(this);
    ParentalControlService *parental = ParentalControlService::instance();
    if (!parental->hasParentalPassword()) {
        m_youthModeOn = false;
        parental->setYouthModeEnabled(false);
        redraw();
        co_return;
    }
    const std::optional<QString> answer = co_await askPassword(u"请输入家长密码以关闭青少年模式"_s);
    if (!self || !answer) {
        co_return;
    }
    if (!checkParentPassword(*answer, u"密码错误"_s)) {
        co_return;
    }
    m_youthModeOn = false;
    parental->setYouthModeEnabled(false);
    redraw();
    MessageQueue::instance()->success(u"青少年模式已关闭"_s);
}

void YouthModeSettingsController::toggleCategory(const QString &code)
{
    const bool known = std::any_of(categoryTable().cbegin(), categoryTable().cend(), [&code](const Category &c) {
        return c.code == code;
    });
    if (!known) {
        return;
    }
    if (m_allowedCategories.contains(code)) {
        m_allowedCategories.removeAll(code);
    } else {
        m_allowedCategories.append(code);
    }
    redraw();
}

void YouthModeSettingsController::save()
{
    if (isWaitingForDialog() || !m_youthModeOn) {
        return;
    }
    if (m_passwordSet) {
        saveWithPasswordCheck();
    } else {
        savePasswordAndSettings();
    }
}

// The checks go from empty to unequal to length, so "123" typed twice passes the first two and is
// refused by the third. Nothing is stored until all three pass.
void YouthModeSettingsController::savePasswordAndSettings()
{
    MessageQueue *messages = MessageQueue::instance();
    if (m_newPassword.isEmpty() || m_confirmPassword.isEmpty()) {
        messages->failure(u"请设置家长密码"_s);
        return;
    }
    if (m_newPassword != m_confirmPassword) {
        messages->failure(u"两次输入的密码不一致"_s);
        return;
    }
    if (!isSixDigits(m_newPassword)) {
        messages->failure(u"密码必须为6位数字"_s);
        return;
    }
    ParentalControlService::instance()->setParentalPassword(m_newPassword);
    storeSettings();
    // From here on save() asks for the password. The setters empty both fields and signal the
    // page, so the digits do not stay in them.
    m_passwordSet = true;
    setNewPassword({});
    setConfirmPassword({});
    redraw();
    messages->success(u"设置保存成功"_s);
}

QCoro::Task<> YouthModeSettingsController::saveWithPasswordCheck()
{
    QPointer<YouthModeSettingsController> self(this);
    const bool confirmed = co_await confirmParent();
    if (!self || !confirmed) {
        co_return;
    }
    // Stores the members as they are now, so an edit made while the dialog was open is included.
    storeSettings();
}

void YouthModeSettingsController::storeSettings()
{
    ParentalControlService *parental = ParentalControlService::instance();
    parental->setYouthModeEnabled(m_youthModeOn);
    parental->setDailyTimeLimit(m_dailyLimit);
    parental->setAllowedCategories(m_allowedCategories);
    refreshUsage();
    MessageQueue::instance()->success(u"设置已保存"_s);
}

void YouthModeSettingsController::changePassword()
{
    if (!isWaitingForDialog()) {
        changePasswordSteps();
    }
}

QCoro::Task<> YouthModeSettingsController::changePasswordSteps()
{
    QPointer<YouthModeSettingsController> self(this);
    ParentalControlService *parental = ParentalControlService::instance();
    const std::optional<QString> current = co_await askPassword(u"请输入当前密码"_s);
    if (!self || !current) {
        co_return;
    }
    if (!checkParentPassword(*current, u"当前密码错误"_s)) {
        co_return;
    }
    // The second dialog can open because answerPasswordDialog() has already set m_dialog back to
    // None. Dismissing either dialog leaves the old password in place.
    const std::optional<QString> next = co_await askNewPassword();
    if (!self || !next) {
        co_return;
    }
    parental->setParentalPassword(*next);
    MessageQueue::instance()->success(u"密码修改成功"_s);
}

void YouthModeSettingsController::requestReset()
{
    if (!isWaitingForDialog()) {
        Q_EMIT resetDialogRequested();
    }
}

void YouthModeSettingsController::confirmReset()
{
    if (!isWaitingForDialog()) {
        resetSteps();
    }
}

QCoro::Task<> YouthModeSettingsController::resetSteps()
{
    QPointer<YouthModeSettingsController> self(this);
    ParentalControlService *parental = ParentalControlService::instance();
    if (parental->hasParentalPassword()) {
        const bool confirmed = co_await confirmParent();
        if (!self || !confirmed) {
            co_return;
        }
    }
    parental->resetYouthModeSettings();
    // The reset went past the page's copy, so the copy is read again from the service.
    load();
    MessageQueue::instance()->success(u"设置已重置"_s);
}

// False covers a dismissed dialog, a refused password and a page that is gone, so callers test
// their own pointer before using members.
QCoro::Task<bool> YouthModeSettingsController::confirmParent()
{
    QPointer<YouthModeSettingsController> self(this);
    const std::optional<QString> answer = co_await askPassword(u"请输入家长密码"_s);
    if (!self || !answer) {
        co_return false;
    }
    co_return checkParentPassword(*answer, u"密码错误"_s);
}

bool YouthModeSettingsController::checkParentPassword(const QString &answer, const QString &wrongText)
{
    const ParentalControlService::PasswordAttempt attempt = ParentalControlService::instance()->attemptParentalPassword(answer);
    switch (attempt.outcome) {
    case ParentalControlService::PasswordAttempt::Accepted:
        return true;
    case ParentalControlService::PasswordAttempt::LockedOut:
        MessageQueue::instance()->failure(ParentalControlService::lockoutMessage(attempt.secondsLeft));
        return false;
    case ParentalControlService::PasswordAttempt::Wrong:
        break;
    }
    MessageQueue::instance()->failure(wrongText);
    return false;
}

QCoro::Task<std::optional<QString>> YouthModeSettingsController::askPassword(const QString &title)
{
    // The state and a fresh reply are set before the signal, since a directly connected handler
    // may answer within the emit. title is a reference and is not used after the wait.
    m_dialog = Dialog::Password;
    m_dialogReply = PendingReply<QString>();
    Q_EMIT passwordDialogRequested(title);
    co_return co_await m_dialogReply;
}

QCoro::Task<std::optional<QString>> YouthModeSettingsController::askNewPassword()
{
    m_dialog = Dialog::NewPassword;
    m_dialogReply = PendingReply<QString>();
    Q_EMIT newPasswordDialogRequested();
    co_return co_await m_dialogReply;
}

void YouthModeSettingsController::answerPasswordDialog(const QString &text)
{
    if (m_dialog == Dialog::Password) {
        // Cleared before the reply is given: a step that resumes at once may open the next dialog,
        // and clearing afterwards would wipe that dialog's state. A second answer finds None and
        // is ignored.
        m_dialog = Dialog::None;
        m_dialogReply.answer(text);
        Q_EMIT passwordDialogFinished(true, text);
    }
}

void YouthModeSettingsController::dismissPasswordDialog()
{
    if (m_dialog == Dialog::Password) {
        m_dialog = Dialog::None;
        // Cancelling leaves the waiting step without a value, which it takes as giving up.
        m_dialogReply.cancel();
        Q_EMIT passwordDialogFinished(false, {});
    }
}

// Unlike the page's own password fields, this entry is not filtered: "12a456" is refused, not
// shortened.
bool YouthModeSettingsController::acceptNewPassword(const QString &password, const QString &confirmation)
{
    // The dialog's own messages keep the neutral look.
    if (!isSixDigits(password)) {
        MessageQueue::instance()->info(u"密码必须为6位数字"_s);
        return false;
    }
    if (password != confirmation) {
        MessageQueue::instance()->info(u"两次输入的密码不一致"_s);
        return false;
    }
    if (m_dialog == Dialog::NewPassword) {
        m_dialog = Dialog::None;
        m_dialogReply.answer(password);
        Q_EMIT newPasswordDialogFinished(true, password);
    }
    return true;
}

void YouthModeSettingsController::dismissNewPasswordDialog()
{
    if (m_dialog == Dialog::NewPassword) {
        m_dialog = Dialog::None;
        m_dialogReply.cancel();
        Q_EMIT newPasswordDialogFinished(false, {});
    }
}
