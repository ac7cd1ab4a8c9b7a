#include "authservice.h"

#include "apiclient.h"
#include "preferencestore.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcAuth, "lumora.auth")

namespace
{
const QString UserDataKey = u"user_data"_s;
const QString PendingDeletion = u"ACCOUNT_PENDING_DELETION"_s;

// A real account record is a few hundred bytes. Anything near this size is not one, and
// keeping it would put megabytes into the preference store and every screen that reads it.
constexpr qsizetype MaxUserRecordBytes = 64 * 1024;

QVariantMap failure(const QString &error)
{
    return {{u"success"_s, false}, {u"error"_s, error}};
}

// Whether the text can be sent back as "Authorization: Bearer <token>".
bool isSendableToken(const QString &token)
{
    return !token.contains(u'\r') && !token.contains(u'\n');
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer's `user` object when it is one the program can keep: a JSON object of a sane size
// whose fields have the types of the account record. The reason otherwise.
std::optional<QString> unusableUser(const ApiResponse &response, const QJsonValue &user)
{
    if (!user.isObject()) {
        return u"the answer has no user object"_s;
    }
    if (compact(user.toObject()).size() > MaxUserRecordBytes) {
        return u"the user object is too large"_s;
    }
    if (!User::fromJson(user.toObject(), User::fractionKeys(response.body, u"user"_s))) {
        return u"the user object has fields of the wrong type"_s;
    }
    return std::nullopt;
}
}

AuthService::AuthService(QObject *parent)
    : QObject(parent)
{
}

bool AuthService::isValidPhoneNumber(const QString &phone)
{
    // Without UseUnicodePropertiesOption, \d is ASCII digits only.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"1[3-9]\\d{9}"_s));
    return pattern.match(phone).hasMatch();
}

QCoro::Task<QVariantMap> AuthService::sendVerificationCode(QString phone)
{
    const QJsonObject body{{u"phone"_s, phone}, {u"type"_s, u"login"_s}};
    const ApiResponse response = co_await ApiClient::instance()->post(u"/auth/send-code"_s, body, AuthMode::None);
    if (response.failedLikeNetwork()) {
        co_return failure(u"网络错误: "_s + response.errorText);
    }
    if (response.status == 200) {
        co_return QVariantMap{{u"success"_s, true}, {u"message"_s, response.variant("message"_L1)}};
    }
    co_return failure(response.text("error"_L1, u"发送失败"_s));
}

QCoro::Task<QVariantMap> AuthService::phoneLogin(QString phone, QString code)
{
    // A recovery token belongs to the one refused sign-in it came with.
    m_recoveryToken.reset();
    const QJsonObject body{{u"phone"_s, phone}, {u"code"_s, code}};
    const ApiResponse response = co_await ApiClient::instance()->post(u"/auth/phone-login"_s, body, AuthMode::None);
    if (response.failedLikeNetwork()) {
        co_return failure(u"网络错误: "_s + response.errorText);
    }
    if (response.status == 200) {
        const QJsonValue token = response.value("token"_L1);
        const QJsonValue user = response.value("user"_L1);
        if (!token.isString()) {
            co_return failure(u"网络错误: the answer has no token"_s);
        }
        if (!isSendableToken(token.toString())) {
            co_return failure(u"网络错误: the token cannot be sent back"_s);
        }
        if (const std::optional<QString> reason = unusableUser(response, user)) {
            co_return failure(u"网络错误: "_s + *reason);
        }
        saveUserData(token.toString(), user.toObject());
        co_return QVariantMap{{u"success"_s, true}, {u"user"_s, user.toObject().toVariantMap()}};
    }
    if (response.status == 401 && response.text("error"_L1) == PendingDeletion) {
        // Kept in this object's memory for the recovery the page offers next; it is good for
        // nothing but that one request and expires within minutes.
        const QString recoveryToken = response.text("recoveryToken"_L1);
        if (!recoveryToken.isEmpty() && isSendableToken(recoveryToken)) {
            m_recoveryToken = recoveryToken;
        }
        co_return failure(PendingDeletion);
    }
    co_return failure(response.text("error"_L1, u"登录失败"_s));
}

void AuthService::saveUserData(const QString &token, const QJsonObject &user)
{
    PreferenceStore *store = PreferenceStore::instance();
    store->setString(PreferenceStore::TokenKey, token);
    store->setString(UserDataKey, QString::fromUtf8(compact(user)));
}

QCoro::Task<std::optional<User>> AuthService::fetchCurrentUser()
{
    const std::optional<QString> token = ApiClient::storedToken();
    if (!token) {
        co_return std::nullopt;
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/auth/me"_s, AuthMode::Required);
    if (response.networkError) {
        co_return std::nullopt;
    }
    if (response.status == 401) {
        // Only the sign-in this request was made with ends: a newer one made meanwhile stays.
        if (ApiClient::storedToken() == token) {
            logout();
        }
        co_return std::nullopt;
    }
    if (response.status != 200 || !response.isObject()) {
        co_return std::nullopt;
    }
    const QJsonValue user = response.value("user"_L1);
    if (user.isNull() || user.isUndefined()) {
        co_return std::nullopt;
    }
    if (const std::optional<QString> reason = unusableUser(response, user)) {
        qCDebug(lcAuth) << "current account not kept:" << *reason;
        co_return std::nullopt;
    }
    std::optional<User> parsed = User::fromJson(user.toObject());
    // The answer may arrive after a sign-out or a sign-in as someone else.
    if (ApiClient::storedToken() != token) {
        co_return std::nullopt;
    }
    PreferenceStore::instance()->setString(UserDataKey, QString::fromUtf8(compact(user.toObject())));
    co_return parsed;
}

QCoro::Task<QVariantMap> AuthService::recoverAccount()
{
    const std::optional<QString> bearer = m_recoveryToken ? m_recoveryToken : ApiClient::storedToken();
    if (!bearer) {
        co_return failure(u"User not authenticated"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmptyWithToken(u"/users/me/recover"_s, *bearer);
    if (response.failedLikeNetwork()) {
        co_return failure(u"Network error: "_s + response.errorText);
    }
    if (response.status == 200 || response.status == 401) {
        // Spent, or expired: either way it is of no further use.
        if (m_recoveryToken == bearer) {
            m_recoveryToken.reset();
        }
    }
    if (response.status == 200) {
        co_return QVariantMap{{u"success"_s, true}, {u"message"_s, response.variant("message"_L1)}};
    }
    co_return failure(response.text("error"_L1, u"Failed to recover account"_s));
}

QCoro::Task<QVariantMap> AuthService::requestAccountDeletion()
{
    if (!ApiClient::storedToken()) {
        co_return failure(u"User not authenticated"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(u"/users/me/delete"_s, AuthMode::Required);
    if (response.failedLikeNetwork()) {
        co_return failure(u"Network error: "_s + response.errorText);
    }
    if (response.status == 200) {
        logout();
        co_return QVariantMap{{u"success"_s, true}, {u"message"_s, response.variant("message"_L1)}};
    }
    co_return failure(response.text("error"_L1, u"Failed to request deletion"_s));
}

void AuthService::logout()
{
    PreferenceStore *store = PreferenceStore::instance();
    store->remove(PreferenceStore::TokenKey);
    store->remove(UserDataKey);
}

bool AuthService::isLoggedIn()
{
    return PreferenceStore::instance()->getString(PreferenceStore::TokenKey).has();
}

std::optional<QJsonObject> AuthService::getSavedUserData()
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(UserDataKey);
    if (!stored.has()) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(stored.value().toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}
