#pragma once

#include "apiresponse.h"
#include "user.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// How the account service reads the service's answers. Pure functions of the answer: the
// account service does the storing and the sign-out they call for, and every answer the
// service could send can be tried without a network.
namespace AuthAnswers
{
inline const QString PendingDeletion = QStringLiteral("ACCOUNT_PENDING_DELETION");

// {success: false, error}.
[[nodiscard]] QVariantMap failure(const QString &error);

// POST "/auth/send-code": {success, message} or {success: false, error}.
[[nodiscard]] QVariantMap sendCode(const ApiResponse &response);

// POST "/auth/phone-login".
struct Login
{
    QVariantMap result;
    // On success: the token and the account to store. The token can be sent back as a header.
    QString token;
    QJsonObject user;
    // A refusal for an account that waits for deletion may carry the short-lived token that
    // recovers it; never empty and never holding a line break.
    std::optional<QString> recoveryToken;

    [[nodiscard]] bool succeeded() const { return result.value(QStringLiteral("success")).toBool(); }
};
[[nodiscard]] Login phoneLogin(const ApiResponse &response);

// GET "/auth/me" (an answer that arrived: the caller handles a network error).
struct CurrentUser
{
    enum class Outcome {
        // The account: store `record`, hand out `user`.
        Keep,
        // 401: the sign-in the request was made with has ended.
        SignOut,
        // Anything else: nothing changes.
        Nothing,
    };
    Outcome outcome = Outcome::Nothing;
    std::optional<User> user;
    QJsonObject record;
    // Why an account in the answer was not kept; empty otherwise.
    QString reason;
};
[[nodiscard]] CurrentUser currentUser(const ApiResponse &response);

// POST "/users/me/recover" and "/users/me/delete": {success, message} or {success: false,
// error}, English texts.
[[nodiscard]] QVariantMap recovery(const ApiResponse &response);
[[nodiscard]] QVariantMap deletion(const ApiResponse &response);

// The answer's `user` when it is one the program can keep: a JSON object of a sane size whose
// fields have the types of the account record. The reason otherwise.
[[nodiscard]] std::optional<QString> unusableUser(const ApiResponse &response, const QJsonValue &user);
// Whether the text can be sent back as "Authorization: Bearer <token>".
[[nodiscard]] bool isSendableToken(const QString &token);
}
