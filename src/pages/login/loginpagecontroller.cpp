/*
 * Drives a phone sign-in: it filters what is typed, requests a code, counts down the wait before
 * the next one, and signs in or recovers an account. The three invokable actions start coroutines
 * and return without waiting for their end. They share m_busy, which is set before a request and
 * keeps another action from starting meanwhile. Outcomes go to the message queue, to navigation or
 * to the page as signals.
 */
#include "loginpagecontroller.h"

#include "authservice.h"
#include "messagequeue.h"
#include "navigation.h"

#include <QPointer>

using namespace Qt::StringLiterals;

LoginPageController::LoginPageController(QObject *parent)
    : QObject(parent)
    , m_auth(new AuthService(this))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &LoginPageController::tick);
    // The code button depends on both busy and the countdown but its property has one notify
    // signal, so both changes are passed on to it.
    connect(this, &LoginPageController::busyChanged, this, &LoginPageController::stateChanged);
    connect(this, &LoginPageController::countdownChanged, this, &LoginPageController::stateChanged);
}

LoginPageController::~LoginPageController() = default;

QString LoginPageController::digitsOnly(const QString &text, int maxDigits)
{
    QString digits;
    for (const QChar c : text) {
        // The limit counts accepted digits, not characters read: "1a2-3" with a limit of 2 gives
        // "12".
        if (digits.size() >= maxDigits) {
            break;
        }
        // Any script's decimal digit (a full-width one from a Chinese input method, say) is the
        // digit the user meant; the service only takes ASCII.
        if (c.category() == QChar::Number_DecimalDigit) {
            // digitValue() maps a full-width ３ to 3, and adding that to '0' gives the ASCII digit.
            digits += QChar(u'0' + c.digitValue());
        }
    }
    return digits;
}

void LoginPageController::setPhone(const QString &text)
{
    const QString digits = digitsOnly(text, PhoneDigits);
    if (digits != m_phone) {
        m_phone = digits;
    }
    // Also when unchanged: the field then drops what was typed or pasted beyond the rule.
    Q_EMIT phoneChanged();
}

void LoginPageController::setCode(const QString &text)
{
    const QString digits = digitsOnly(text, CodeDigits);
    if (digits != m_code) {
        m_code = digits;
    }
    // Sent for unchanged digits too, for the same reason as in setPhone().
    Q_EMIT codeChanged();
}

QString LoginPageController::codeButtonText() const
{
    return m_countingDown ? QString::number(m_countdown) + u's' : u"获取验证码"_s;
}

void LoginPageController::setArguments(const QVariantMap &arguments)
{
    if (arguments != m_arguments) {
        m_arguments = arguments;
        Q_EMIT argumentsChanged();
    }
}

void LoginPageController::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void LoginPageController::sendVerificationCode()
{
    // The task runs at once up to its first real wait, so busy is already set when a request is
    // pending and this returns.
    sendVerificationCodeTask();
}

void LoginPageController::login()
{
    loginTask();
}

void LoginPageController::recoverAndLogin()
{
    recoverAndLoginTask();
}

QCoro::Task<> LoginPageController::sendVerificationCodeTask()
{
    // The button is disabled in these states; a second Enter or click must not send twice.
    if (!isCodeButtonEnabled()) {
        co_return;
    }
    const QString phone = m_phone.trimmed();
    if (!AuthService::isValidPhoneNumber(phone)) {
        MessageQueue::instance()->post(u"请输入正确的手机号码"_s, MessageQueue::Failure, MessageMs);
        co_return;
    }
    // The page may be closed while the request runs; the pointer then turns null and the rest is
    // skipped.
    QPointer<LoginPageController> self(this);
    setBusy(true);
    const QVariantMap result = co_await m_auth->sendVerificationCode(phone);
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (result.value(u"success"_s).toBool()) {
        MessageQueue::instance()->post(u"验证码发送成功"_s, MessageQueue::Success, MessageMs);
        // Both fields are set before the signal, because the flag, the number and the button text
        // are all read again on it. A failed request starts no wait, so the user can retry at
        // once.
        m_countingDown = true;
        m_countdown = CountdownSeconds;
        Q_EMIT countdownChanged();
        startCountdown();
        Q_EMIT codeSent();
    } else {
        MessageQueue::instance()->post(result.value(u"error"_s).toString(), MessageQueue::Failure, MessageMs);
    }
}

void LoginPageController::startCountdown()
{
    m_timer.start();
}

void LoginPageController::tick()
{
    // The first tick comes one interval after the start and shows 59s. The tick from 1 to 0 stops
    // the timer and clears the flag before the signal, so the button gets its normal text back.
    --m_countdown;
    if (m_countdown <= 0) {
        m_timer.stop();
        m_countingDown = false;
    }
    Q_EMIT countdownChanged();
}

QCoro::Task<> LoginPageController::loginTask()
{
    // Also holds back a sign-in while a code is being requested or an account recovered.
    if (m_busy) {
        co_return;
    }
    const QString phone = m_phone.trimmed();
    const QString code = m_code.trimmed();
    if (phone.isEmpty() || code.isEmpty()) {
        MessageQueue::instance()->post(u"请填写完整信息"_s, MessageQueue::Failure, MessageMs);
        co_return;
    }
    QPointer<LoginPageController> self(this);
    setBusy(true);
    const QVariantMap result = co_await m_auth->phoneLogin(phone, code);
    if (!self) {
        co_return;
    }
    // Must precede the recovery signal below: recoverAndLoginTask() returns at once while busy is
    // set.
    setBusy(false);
    if (result.value(u"success"_s).toBool()) {
        MessageQueue::instance()->post(u"登录成功！"_s, MessageQueue::Success, MessageMs);
        // A given canPop wins over the navigator: with false the page is replaced by home even if
        // there is a page to go back to.
        const bool canPop = m_arguments.contains(u"canPop"_s) ? m_arguments.value(u"canPop"_s).toBool() : Navigation::instance()->canGoBack();
        if (canPop) {
            Navigation::instance()->pop(true);
        } else {
            Navigation::instance()->replaceRoute(u"/home"_s);
        }
    } else if (result.value(u"error"_s).toString() == u"ACCOUNT_PENDING_DELETION"_s) {
        // This error asks for a decision instead of showing a message; accepting leads to
        // recoverAndLogin().
        Q_EMIT recoveryDialogRequested();
    } else {
        MessageQueue::instance()->post(result.value(u"error"_s).toString(), MessageQueue::Failure, MessageMs);
    }
}

QCoro::Task<> LoginPageController::recoverAndLoginTask()
{
    if (m_busy) {
        co_return;
    }
    QPointer<LoginPageController> self(this);
    setBusy(true);
    const QVariantMap result = co_await m_auth->recoverAccount();
    if (!self) {
        co_return;
    }
    if (result.value(u"success"_s).toBool()) {
        MessageQueue::instance()->post(u"账号已恢复"_s, MessageQueue::Success, MessageMs);
        // The sign-in checks busy itself; it runs as its own step with the texts still typed.
        setBusy(false);
        // Reads the phone and code fields afresh and reports its own outcome, which may again be a
        // request for recovery.
        co_await loginTask();
        if (!self) {
            co_return;
        }
    } else {
        MessageQueue::instance()->post(result.value(u"error"_s).toString(), MessageQueue::Failure, MessageMs);
    }
    // Ends the busy state after a failed recovery. After a sign-in it is normally cleared already,
    // and setBusy() then emits nothing.
    setBusy(false);
}
