/*
 * Runs the real-name check as coroutines that QML starts without waiting for them. Loading fetches
 * the account, whose data decides between form and verified card. Submitting validates both
 * fields, posts them and, once accepted, loads the account again, so the verified state comes from
 * the service and not from what was typed. The page can be closed during a request, so the tasks
 * test a guarded pointer after each wait before they touch a member.
 */
#include "realnameverificationpagecontroller.h"

#include "apiclient.h"
#include "authservice.h"
#include "messagequeue.h"
#include "navigation.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

RealNameVerificationPageController::RealNameVerificationPageController(QObject *parent)
    : QObject(parent)
    , m_auth(new AuthService(this))
{
}

QString RealNameVerificationPageController::validateName(const QString &text)
{
    if (text.isEmpty()) {
        return u"请输入真实姓名"_s;
    }
    if (text.size() < 2) {
        return u"姓名至少需要2个字符"_s;
    }
    return {};
}

QString RealNameVerificationPageController::validateIdNumber(const QString &text)
{
    if (text.isEmpty()) {
        return u"请输入身份证号码"_s;
    }
    if (text.size() != 18) {
        return u"身份证号码必须为18位"_s;
    }
    return {};
}

void RealNameVerificationPageController::setName(const QString &name)
{
    if (name != m_name) {
        m_name = name;
        Q_EMIT nameChanged();
    }
}

void RealNameVerificationPageController::setIdNumber(const QString &idNumber)
{
    if (idNumber != m_idNumber) {
        m_idNumber = idNumber;
        Q_EMIT idNumberChanged();
    }
}

void RealNameVerificationPageController::loadVerificationStatus()
{
    // A QCoro task starts at once and keeps running when the returned object is dropped; the
    // caller gets control back at the first wait.
    loadVerificationStatusTask();
}

void RealNameVerificationPageController::submitVerification()
{
    submitVerificationTask();
}

QCoro::Task<> RealNameVerificationPageController::loadVerificationStatusTask()
{
    QPointer<RealNameVerificationPageController> self(this);
    std::optional<User> user = co_await m_auth->fetchCurrentUser();
    if (!self) {
        co_return;
    }
    if (!user) {
        // Signed out, refused or unreachable: there is nothing this page can show.
        if (m_loading) {
            m_loading = false;
            Q_EMIT loadingChanged();
        }
        Navigation::instance()->pop();
        co_return;
    }
    m_user = std::move(user);
    Q_EMIT userChanged();
    // Nothing sets the flag back to true, so only the first load emits here. The reload after a
    // submission updates the card without a return to the loading state.
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadingChanged();
    }
}

// The caller waits in its own coroutine, so its local string behind successMessage stays alive
// until this returns.
QCoro::Task<std::optional<QString>> RealNameVerificationPageController::sendVerification(QString *successMessage)
{
    // The page opens from the profile or a refused download, well after start-up: the
    // credential store has answered by then.
    const std::optional<QString> token = ApiClient::storedToken();
    if (!token) {
        co_return u"Exception: 用户未登录"_s;
    }
    // Members are read before the wait and not after it, which is why no pointer check follows the
    // request.
    const QJsonObject body { { u"realName"_s, m_name.trimmed() }, { u"idNumber"_s, m_idNumber.trimmed() } };
    const ApiResponse response = co_await ApiClient::instance()->post(u"/realname/verify"_s, body, AuthMode::Required);
    // Network failures are tested first because their text is passed on as it is, while a refusal
    // gets the "Exception: " prefix and a default text.
    if (response.failedLikeNetwork()) {
        co_return response.errorText;
    }
    if (response.status != 200 || !response.succeeded()) {
        co_return u"Exception: "_s + response.text("error"_L1, u"实名认证失败"_s);
    }
    *successMessage = response.text("message"_L1);
    co_return std::nullopt;
}

QCoro::Task<> RealNameVerificationPageController::submitVerificationTask()
{
    // The flag is set before the first wait below, so a second tap during a request ends here.
    if (m_submitting) {
        co_return;
    }
    // Both fields are checked before deciding, so both messages can show together, and a field
    // that now passes loses its old one.
    m_nameError = validateName(m_name);
    m_idNumberError = validateIdNumber(m_idNumber);
    Q_EMIT errorsChanged();
    if (!m_nameError.isEmpty() || !m_idNumberError.isEmpty()) {
        co_return;
    }
    QPointer<RealNameVerificationPageController> self(this);
    m_submitting = true;
    Q_EMIT submittingChanged();

    QString successMessage;
    const std::optional<QString> failure = co_await sendVerification(&successMessage);
    if (!self) {
        co_return;
    }
    if (failure) {
        MessageQueue::instance()->failure(u"实名认证失败: "_s + *failure);
    } else {
        MessageQueue::instance()->success(successMessage.isEmpty() ? u"实名认证成功"_s : successMessage);
        co_await loadVerificationStatusTask();
        // The reload is another wait, and it may pop this very page, so the earlier check no
        // longer counts.
        if (!self) {
            co_return;
        }
    }
    m_submitting = false;
    Q_EMIT submittingChanged();
}
