/*
 * Asks the server for the invitation statistics, the invitation list or a new invitation, and
 * reports each outcome as an InvitationResult. The three requests share one path: refuse locally
 * when the stored token does not qualify, await the ApiClient, then sort the answer into network
 * failure, status 200 or a refusal with a text for the user. The token check differs, since
 * whatever status the server gives counts as a result there. Failures travel in the returned
 * value, so a caller must look at `success` before using `data`.
 */
#include "invitationservice.h"

#include "apiclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace
{
InvitationResult failed(const QString &error)
{
    InvitationResult result;
    result.error = error;
    return result;
}

InvitationResult succeeded(const QJsonValue &data)
{
    InvitationResult result;
    result.success = true;
    result.data = data;
    return result;
}

QString networkError(const ApiResponse &response)
{
    return u"网络错误: "_s + response.errorText;
}

// Branches by type because QJsonDocument serialises only objects and arrays; plain values are
// written by hand. Null and undefined both fall through to "null", so an answer without `data`
// still prints.
QString jsonText(const QJsonValue &value)
{
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    if (value.isString()) {
        return value.toString();
    }
    // 17 significant digits are enough to tell any two doubles apart; whole numbers stay short, so
    // 3 prints as "3".
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17);
    }
    if (value.isBool()) {
        return value.toBool() ? u"true"_s : u"false"_s;
    }
    return u"null"_s;
}

// Whether the token may be sent: the statistics request also sends an empty one.
enum class EmptyToken { Send, Refuse };

// The invitation screens open from the profile, long after the credential store's first
// answer, so the token is asked for as it stands.
bool hasToken(EmptyToken empty)
{
    // No stored token and an empty stored token are different cases: the first is refused for
    // every request, the second only under EmptyToken::Refuse.
    const std::optional<QString> token = ApiClient::storedToken();
    return token && (empty == EmptyToken::Send || !token->isEmpty());
}

// The error of a refused list or create request: the service's `error`, else its `message`.
QString refusal(const ApiResponse &response, const QString &fallback)
{
    // Checked before the body, so an expired login reads the same whatever text the server sent
    // with it.
    if (response.status == 401) {
        return u"用户未登录或token已过期"_s;
    }
    return response.text(QLatin1StringView("error"), response.text(QLatin1StringView("message"), fallback));
}
}

QString InvitationResult::toString() const
{
    if (success) {
        // A non-zero status marks a result of debugTokenValidation; the other operations leave it
        // at 0 and print their data.
        if (authStatus != 0) {
            return u"{success: true, authStatus: %1}"_s.arg(authStatus);
        }
        return u"{success: true, data: "_s + jsonText(data) + u'}';
    }
    return u"{success: false, error: "_s + error + u'}';
}

InvitationService::InvitationService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<InvitationResult> InvitationService::getInviteStatistics()
{
    if (!hasToken(EmptyToken::Send)) {
        co_return failed(u"用户未登录"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/invite/stats"_s, AuthMode::Required);
    // Has to come before the status is looked at: such a response is reported through its
    // errorText, not through the server's body.
    if (response.failedLikeNetwork()) {
        co_return failed(networkError(response));
    }
    if (response.status == 200) {
        co_return succeeded(response.value(QLatin1StringView("data")));
    }
    // Unlike the list and create requests this does not go through refusal(): a 401 gets no
    // wording of its own, and `message` is not consulted.
    co_return failed(response.text(QLatin1StringView("error"), u"获取统计信息失败"_s));
}

QCoro::Task<InvitationResult> InvitationService::getMyInvitations()
{
    if (!hasToken(EmptyToken::Refuse)) {
        co_return failed(u"用户未登录"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/invite/my"_s, AuthMode::Required);
    if (response.failedLikeNetwork()) {
        co_return failed(networkError(response));
    }
    if (response.status == 200) {
        co_return succeeded(response.value(QLatin1StringView("data")));
    }
    co_return failed(refusal(response, u"获取邀请列表失败"_s));
}

QCoro::Task<InvitationResult> InvitationService::createInvitation()
{
    if (!hasToken(EmptyToken::Refuse)) {
        co_return failed(u"用户未登录"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(u"/invite/create"_s, AuthMode::Required);
    if (response.failedLikeNetwork()) {
        co_return failed(networkError(response));
    }
    if (response.status == 200) {
        co_return succeeded(response.value(QLatin1StringView("data")));
    }
    co_return failed(refusal(response, u"创建邀请失败"_s));
}

QCoro::Task<InvitationResult> InvitationService::debugTokenValidation()
{
    if (!hasToken(EmptyToken::Refuse)) {
        co_return failed(u"Token为空"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/auth/me"_s, AuthMode::Required);
    // Only a transport failure ends the check early. A 401 or 500 still yields success with that
    // number in authStatus, because the server's reaction is what the caller wants to see.
    if (response.networkError) {
        co_return failed(response.errorText);
    }
    InvitationResult result;
    result.success = true;
    result.authStatus = response.status;
    result.authResponse = QString::fromUtf8(response.body);
    co_return result;
}
