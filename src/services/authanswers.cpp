/*
 * Turns a decoded ApiResponse into the result maps and records that AuthService acts on, without
 * storing or sending anything itself. The readers rule out a failed request first, then go by the
 * status, and look into the body last. An account in a sign-in or current-user answer must pass
 * unusableUser() before it is handed out.
 */
#include "authanswers.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace
{
// A real account record is a few hundred bytes. Anything near this size is not one, and
// keeping it would put megabytes into the preference store and every screen that reads it.
constexpr qsizetype MaxUserRecordBytes = 64 * 1024;

// An absent or null message still leaves a `message` key in the map, holding an invalid QVariant.
QVariantMap successWithMessage(const ApiResponse &response)
{
    return { { u"success"_s, true }, { u"message"_s, response.variant("message"_L1) } };
}
}

namespace AuthAnswers
{
QVariantMap failure(const QString &error)
{
    return { { u"success"_s, false }, { u"error"_s, error } };
}

bool isSendableToken(const QString &token)
{
    // A line break ends an HTTP header line, so a token holding one cannot travel in a single
    // header value. An empty token passes.
    return !token.contains(u'\r') && !token.contains(u'\n');
}

std::optional<QString> unusableUser(const ApiResponse &response, const QJsonValue &user)
{
    if (!user.isObject()) {
        return u"the answer has no user object"_s;
    }
    // Measured in UTF-8 bytes of the compact form, which is also how AuthService stores the
    // account. Exactly 65536 bytes still pass.
    if (QJsonDocument(user.toObject()).toJson(QJsonDocument::Compact).size() > MaxUserRecordBytes) {
        return u"the user object is too large"_s;
    }
    // Parsed only for the verdict; currentUser() repeats the call to get the user itself.
    if (!User::fromJson(user.toObject(), User::fractionKeys(response.body, u"user"_s))) {
        return u"the user object has fields of the wrong type"_s;
    }
    return std::nullopt;
}

QVariantMap sendCode(const ApiResponse &response)
{
    if (response.failedLikeNetwork()) {
        return failure(u"网络错误: "_s + response.errorText);
    }
    if (response.status == 200) {
        return successWithMessage(response);
    }
    // A 201 ends here too, as a failure.
    return failure(response.text("error"_L1, u"发送失败"_s));
}

Login phoneLogin(const ApiResponse &response)
{
    Login login;
    if (response.failedLikeNetwork()) {
        login.result = failure(u"网络错误: "_s + response.errorText);
        return login;
    }
    if (response.status == 200) {
        const QJsonValue token = response.value("token"_L1);
        const QJsonValue user = response.value("user"_L1);
        if (!token.isString()) {
            login.result = failure(u"网络错误: the answer has no token"_s);
        } else if (!isSendableToken(token.toString())) {
            login.result = failure(u"网络错误: the token cannot be sent back"_s);
        } else if (const std::optional<QString> reason = unusableUser(response, user)) {
            login.result = failure(u"网络错误: "_s + *reason);
        } else {
            // Token and user are filled in this branch alone, after all three checks, so
            // succeeded() implies that both are there to store.
            login.token = token.toString();
            login.user = user.toObject();
            login.result = { { u"success"_s, true }, { u"user"_s, login.user.toVariantMap() } };
        }
        return login;
    }
    if (response.status == 401 && response.text("error"_L1) == PendingDeletion) {
        const QString recoveryToken = response.text("recoveryToken"_L1);
        // An empty or unsendable recovery token is dropped, but the refusal is still reported as
        // PendingDeletion.
        if (!recoveryToken.isEmpty() && isSendableToken(recoveryToken)) {
            login.recoveryToken = recoveryToken;
        }
        login.result = failure(PendingDeletion);
        return login;
    }
    login.result = failure(response.text("error"_L1, u"登录失败"_s));
    return login;
}

CurrentUser currentUser(const ApiResponse &response)
{
    CurrentUser current;
    // Tests networkError rather than failedLikeNetwork(), so a 401 whose body is not JSON still
    // signs out.
    if (response.networkError) {
        return current;
    }
    if (response.status == 401) {
        current.outcome = CurrentUser::Outcome::SignOut;
        return current;
    }
    if (response.status != 200 || !response.isObject()) {
        return current;
    }
    const QJsonValue user = response.value("user"_L1);
    // A missing user leaves `reason` empty, while an unusable one sets it; AuthService logs only
    // the second.
    if (user.isNull() || user.isUndefined()) {
        return current;
    }
    if (const std::optional<QString> reason = unusableUser(response, user)) {
        current.reason = *reason;
        return current;
    }
    current.record = user.toObject();
    current.user = User::fromJson(current.record, User::fractionKeys(response.body, u"user"_s));
    current.outcome = CurrentUser::Outcome::Keep;
    return current;
}

QVariantMap recovery(const ApiResponse &response)
{
    if (response.failedLikeNetwork()) {
        return failure(u"Network error: "_s + response.errorText);
    }
    if (response.status == 200) {
        return successWithMessage(response);
    }
    return failure(response.text("error"_L1, u"Failed to recover account"_s));
}

// AuthService signs out when `success` is true here, so that value must mean the service accepted
// the deletion.
QVariantMap deletion(const ApiResponse &response)
{
    if (response.failedLikeNetwork()) {
        return failure(u"Network error: "_s + response.errorText);
    }
    if (response.status == 200) {
        return successWithMessage(response);
    }
    return failure(response.text("error"_L1, u"Failed to request deletion"_s));
}
}
