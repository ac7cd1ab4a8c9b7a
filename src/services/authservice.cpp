/*
 * Runs the account requests and keeps the stored token and the stored account in step with their
 * answers. An operation sends its request through ApiClient, lets AuthAnswers or keepProfileEdit()
 * judge the answer, then stores or clears. A sign-out or another sign-in can happen while a
 * coroutine is suspended, so fetchCurrentUser() and updateProfile() note the token first and
 * compare it again before they touch the stored account. Edits the service has no request for are
 * kept in a separate preference, by account id, and laid over later records.
 */
#include "authservice.h"

#include "apiclient.h"
#include "authanswers.h"
#include "preferencestore.h"
#include "sessionstore.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcAuth, "lumora.auth")

namespace
{
const QString UserDataKey = u"user_data"_s;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
}

AuthService::AuthService(QObject *parent)
    : QObject(parent)
{
}

SessionStore *AuthService::session()
{
    return SessionStore::instance();
}

bool AuthService::isValidPhoneNumber(const QString &phone)
{
    // Without UseUnicodePropertiesOption, \d is ASCII digits only.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"1[3-9]\\d{9}"_s));
    // The anchored pattern must cover the whole text: "13000000000" matches, "12000000000" fails
    // at its second digit, and a leading "+86" or a trailing space fails as well.
    return pattern.match(phone).hasMatch();
}

QCoro::Task<QVariantMap> AuthService::sendVerificationCode(QString phone)
{
    const QJsonObject body { { u"phone"_s, phone }, { u"type"_s, u"login"_s } };
    const ApiResponse response = co_await ApiClient::instance()->post(u"/auth/send-code"_s, body, AuthMode::None);
    co_return AuthAnswers::sendCode(response);
}

QCoro::Task<QVariantMap> AuthService::phoneLogin(QString phone, QString code)
{
    // A recovery token belongs to the one refused sign-in it came with.
    m_recoveryToken.reset();
    const QJsonObject body { { u"phone"_s, phone }, { u"code"_s, code } };
    const ApiResponse response = co_await ApiClient::instance()->post(u"/auth/phone-login"_s, body, AuthMode::None);
    AuthAnswers::Login login = AuthAnswers::phoneLogin(response);
    if (login.succeeded()) {
        saveUserData(login.token, login.user);
    }
    if (login.recoveryToken) {
        // Kept in this object's memory for the recovery the page offers next; it is good for
        // nothing but that one request and expires within minutes.
        m_recoveryToken = std::move(login.recoveryToken);
    }
    co_return login.result;
}

void AuthService::saveUserData(const QString &token, const QJsonObject &user)
{
    // The account first: whoever hears of the new token finds the account it belongs to.
    PreferenceStore::instance()->setString(UserDataKey, QString::fromUtf8(compact(user)));
    session()->setToken(token);
}

QCoro::Task<std::optional<User>> AuthService::fetchCurrentUser()
{
    // This copy marks the sign-in the request is made for; both comparisons below are against it.
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    if (!token) {
        co_return std::nullopt;
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/auth/me"_s, AuthMode::Required);
    AuthAnswers::CurrentUser current = AuthAnswers::currentUser(response);
    switch (current.outcome) {
    case AuthAnswers::CurrentUser::Outcome::SignOut:
        // Only the sign-in this request was made with ends: a newer one made meanwhile stays.
        if (ApiClient::storedToken() == token) {
            logout();
        }
        co_return std::nullopt;
    case AuthAnswers::CurrentUser::Outcome::Nothing:
        if (!current.reason.isEmpty()) {
            qCDebug(lcAuth) << "current account not kept:" << current.reason;
        }
        co_return std::nullopt;
    case AuthAnswers::CurrentUser::Outcome::Keep:
        break;
    }
    // The answer may arrive after a sign-out or a sign-in as someone else.
    if (ApiClient::storedToken() != token) {
        co_return std::nullopt;
    }
    // Edits the service could not take are kept on this device; the fetched record does not
    // undo them.
    QJsonObject record = current.record;
    applyLocalProfile(record);
    // Parsed again only when an override changed something, so that the returned user agrees with
    // the record stored below. Otherwise the user already parsed by AuthAnswers is kept.
    if (record != current.record) {
        current.user = User::fromJson(record);
    }
    // No co_await lies between the token comparison and this write, so no other coroutine on this
    // thread can change the sign-in in between.
    PreferenceStore::instance()->setString(UserDataKey, QString::fromUtf8(compact(record)));
    co_return current.user;
}

// `changes` is taken by value because it is used again after the suspensions, when the caller's
// object may be gone.
QCoro::Task<QVariantMap> AuthService::updateProfile(QJsonObject changes)
{
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    if (!token) {
        co_return AuthAnswers::failure(u"用户未登录"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->patch(u"/users/me"_s, changes, AuthMode::Required);
    // The answer may arrive after a sign-out or a sign-in as someone else.
    if (ApiClient::storedToken() != token) {
        // Returned even if the service took the edit: the stored account may now be someone
        // else's, and writing this answer over it would mix the two.
        co_return AuthAnswers::failure(u"用户未登录"_s);
    }
    co_return keepProfileEdit(response, changes);
}

// The order of the branches matters: 200 with a user object is tried before a bare 200, and the
// last line takes whatever status is left, such as 500.
QVariantMap AuthService::keepProfileEdit(const ApiResponse &response, const QJsonObject &changes)
{
    PreferenceStore *store = PreferenceStore::instance();
    if (response.failedLikeNetwork()) {
        return AuthAnswers::failure(u"网络错误: "_s + (response.errorText.isEmpty() ? u"invalid answer"_s : response.errorText));
    }
    if (response.status == 200 && response.value("user"_L1).isObject()) {
        QJsonObject record = response.value("user"_L1).toObject();
        // The service has the edit now: an override kept earlier for these fields is spent.
        dropLocalProfile(record.value("id"_L1), changes.keys());
        // Must follow the drop. If nickname and bio both had overrides and only bio was sent, the
        // kept nickname is laid on here and the service's bio stays; in the other order the old
        // bio would come back.
        applyLocalProfile(record);
        store->setString(UserDataKey, QString::fromUtf8(compact(record)));
        return QVariantMap { { u"success"_s, true } };
    }
    if (response.status == 404 || response.status == 405) {
        std::optional<QJsonObject> account = getSavedUserData();
        if (!account) {
            return AuthAnswers::failure(u"更新失败，请重试"_s);
        }
        // The override serves later fetches. The loop below also changes the account stored now,
        // so getSavedUserData() shows the edit without another fetch.
        keepLocalProfile(account->value("id"_L1), changes);
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            account->insert(it.key(), it.value());
        }
        if (!store->setString(UserDataKey, QString::fromUtf8(compact(*account)))) {
            return AuthAnswers::failure(u"更新失败，请重试"_s);
        }
        return QVariantMap { { u"success"_s, true }, { u"savedLocally"_s, true } };
    }
    if (response.status == 401) {
        // Unlike in fetchCurrentUser(), a 401 here is only reported: the token and the stored
        // account stay.
        return AuthAnswers::failure(u"登录已过期，请重新登录"_s);
    }
    if (response.status == 200) {
        // Accepted, but without the account: nothing here can say what the service kept.
        return AuthAnswers::failure(u"更新失败，请重试"_s);
    }
    // Tries `error`, then `message`, then the fixed text: a 500 with {"message": "busy"} reports
    // "busy".
    return AuthAnswers::failure(response.text("error"_L1, response.text("message"_L1, u"更新失败，请重试"_s)));
}

namespace
{
// The stored shape is account id to edited fields, as in {"17": {"bio": "hi"}}. An absent or
// unparsable preference reads as an empty object, so callers need no separate check.
QJsonObject storedOverrides()
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(AuthService::ProfileOverridesKey);
    return stored.has() ? QJsonDocument::fromJson(stored.value().toUtf8()).object() : QJsonObject {};
}

// Overrides belong to one account, named by its id, so that another account signed in on this
// computer never shows them.
QString accountKey(const QJsonValue &id)
{
    // JSON numbers are held as doubles here, and the cast drops the fraction: 17.0 gives "17". A
    // missing or text id gives an empty key, for which the callers touch no overrides.
    return id.isDouble() ? QString::number(static_cast<qint64>(id.toDouble())) : QString();
}
}

void AuthService::applyLocalProfile(QJsonObject &record)
{
    const QString key = accountKey(record.value("id"_L1));
    if (key.isEmpty()) {
        return;
    }
    const QJsonObject fields = storedOverrides().value(key).toObject();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // Only text is laid over the record, so a null or a number among the overrides cannot
        // replace a fetched field.
        if (it.value().isString()) {
            record.insert(it.key(), it.value());
        }
    }
}

void AuthService::keepLocalProfile(const QJsonValue &id, const QJsonObject &changes)
{
    const QString key = accountKey(id);
    if (key.isEmpty()) {
        return;
    }
    QJsonObject overrides = storedOverrides();
    // Starts from what was kept earlier, so edits add up: a kept nickname and a new bio give both,
    // and a field edited twice keeps the later value.
    QJsonObject fields = overrides.value(key).toObject();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        fields.insert(it.key(), it.value());
    }
    overrides.insert(key, fields);
    PreferenceStore::instance()->setString(ProfileOverridesKey, QString::fromUtf8(compact(overrides)));
}

void AuthService::dropLocalProfile(const QJsonValue &id, const QStringList &fields)
{
    const QString key = accountKey(id);
    QJsonObject overrides = storedOverrides();
    if (key.isEmpty() || !overrides.contains(key)) {
        return;
    }
    QJsonObject kept = overrides.value(key).toObject();
    for (const QString &field : fields) {
        kept.remove(field);
    }
    // Empty levels are removed instead of being stored as {}: when an account's last field goes,
    // its entry goes, and with the last entry the whole preference.
    if (kept.isEmpty()) {
        overrides.remove(key);
    } else {
        overrides.insert(key, kept);
    }
    PreferenceStore *store = PreferenceStore::instance();
    if (overrides.isEmpty()) {
        store->remove(ProfileOverridesKey);
    } else {
        store->setString(ProfileOverridesKey, QString::fromUtf8(compact(overrides)));
    }
}

QCoro::Task<QVariantMap> AuthService::recoverAccount()
{
    // Copied, not moved, so that the member survives a failed request and the user can try again.
    // It comes before the stored token because a refused sign-in stores none, and a stored one may
    // belong to another account.
    std::optional<QString> bearer = m_recoveryToken;
    if (!bearer) {
        bearer = co_await ApiClient::storedTokenOnceLoaded();
    }
    if (!bearer) {
        co_return AuthAnswers::failure(u"User not authenticated"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmptyWithToken(u"/users/me/recover"_s, *bearer);
    // A network failure, an answer that is not JSON or a status such as 500 leaves the recovery
    // token in place for another try.
    if (!response.failedLikeNetwork() && (response.status == 200 || response.status == 401)) {
        // Spent, or expired: either way it is of no further use.
        if (m_recoveryToken == bearer) {
            // The comparison protects a newer recovery token that phoneLogin() may have set during
            // the wait.
            m_recoveryToken.reset();
        }
    }
    co_return AuthAnswers::recovery(response);
}

QCoro::Task<QVariantMap> AuthService::requestAccountDeletion()
{
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    if (!token) {
        co_return AuthAnswers::failure(u"User not authenticated"_s);
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(u"/users/me/delete"_s, AuthMode::Required);
    QVariantMap result = AuthAnswers::deletion(response);
    // Decided from the result map, so the sign-out and the reported result cannot disagree: a 200
    // whose body is not JSON is a failure and leaves the user signed in.
    if (result.value(u"success"_s).toBool()) {
        logout();
    }
    co_return result;
}

// Mirrors saveUserData() in reverse: the token goes first, so a token still in place does not lose
// its account. The profile overrides are left alone and apply again when that account returns.
void AuthService::logout()
{
    session()->clearToken();
    PreferenceStore::instance()->remove(UserDataKey);
}

bool AuthService::isLoggedIn()
{
    return session()->token().has_value();
}

std::optional<QJsonObject> AuthService::getSavedUserData()
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(UserDataKey);
    if (!stored.has()) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(stored.value().toUtf8());
    // False for text that does not parse and for an array. A stored {} is an object and is
    // returned empty, not as none.
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}
