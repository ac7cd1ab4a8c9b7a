#pragma once

#include "apiresponse.h"
#include "user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The account service: sign-in, the current user, sign-out, deletion and recovery.
//
// The sign-in state is the token of the session store (kept in the operating system's
// credential store) and "user_data" in the preference store, read afresh by every operation,
// so any number of instances agree; screens make their own. This service is the only writer of
// the token, and all instances share the one session store of the process (session()).
//
// The one thing an instance remembers is the recovery token of a sign-in that the service
// refused because the account waits for deletion. It stays in this object's memory only, is
// never written anywhere, and is spent by the next recoverAccount().
class SessionStore;

class AuthService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed out by VelarinApp")

public:
    explicit AuthService(QObject *parent = nullptr);

    // The token of this run. Its one read of the credential store starts on first use, which
    // the program's start-up makes as early as it can.
    [[nodiscard]] static SessionStore *session();

    // The whole text is a mainland mobile number: 11 digits, "1" then 3..9. Nothing is trimmed.
    Q_INVOKABLE [[nodiscard]] static bool isValidPhoneNumber(const QString &phone);

    // POST "/auth/send-code": {success, message} or {success: false, error}.
    QCoro::Task<QVariantMap> sendVerificationCode(QString phone);
    // POST "/auth/phone-login": on success both keys are stored before the result arrives,
    // {success, user}; {success: false, error: "ACCOUNT_PENDING_DELETION"} for an account that
    // waits for deletion; otherwise {success: false, error}. Nothing is stored on a refusal.
    QCoro::Task<QVariantMap> phoneLogin(QString phone, QString code);
    // GET "/auth/me": the account (and "user_data" rewritten), or none. A 401 signs out.
    QCoro::Task<std::optional<User>> fetchCurrentUser();
    // PATCH "/users/me" with the nickname and/or bio of `changes`; on success the answer's
    // account becomes "user_data": {success: true}. A service without that request (404 or 405)
    // keeps the edit on this device, in "user_data" and as an override that later fetches of the
    // account keep: {success: true, savedLocally: true}. Otherwise {success: false, error}.
    QCoro::Task<QVariantMap> updateProfile(QJsonObject changes);
    // The edits kept on this device for the account with this id, laid over a fetched record.
    static void applyLocalProfile(QJsonObject &record);
    static inline const QString ProfileOverridesKey = QStringLiteral("profile_overrides");

    // POST "/users/me/recover" with the recovery token of the last refused sign-in of this
    // instance, or else the stored token. English texts.
    QCoro::Task<QVariantMap> recoverAccount();
    // POST "/users/me/delete"; on success signs out before the result arrives. English texts.
    QCoro::Task<QVariantMap> requestAccountDeletion();

    // Removes the token, then "user_data". Nothing is sent.
    Q_INVOKABLE void logout();
    // A token is stored, even an empty one. False until the credential store's first answer
    // (at start-up, long before a screen asks).
    Q_INVOKABLE [[nodiscard]] static bool isLoggedIn();
    // The stored account object; none when "user_data" is absent or not a JSON object.
    [[nodiscard]] static std::optional<QJsonObject> getSavedUserData();

    // Whether a recovery token from a refused sign-in is held (tests; never its text).
    [[nodiscard]] bool hasRecoveryToken() const { return m_recoveryToken.has_value(); }

private:
    static void saveUserData(const QString &token, const QJsonObject &user);
    static QVariantMap keepProfileEdit(const ApiResponse &response, const QJsonObject &changes);
    static void keepLocalProfile(const QJsonValue &id, const QJsonObject &changes);
    static void dropLocalProfile(const QJsonValue &id, const QStringList &fields);

    std::optional<QString> m_recoveryToken;
};
