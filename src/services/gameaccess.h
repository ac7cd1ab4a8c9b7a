#pragma once

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// Who may download or play: the rules that the game card and the detail page both apply
// before they ask the server, and the reading of the server's own refusal. The server has
// the last word (the local account record can be edited by anyone at this computer); these
// checks only spare the user a request that is bound to be refused.
namespace GameAccess
{
inline const QString AdultOnlyMessage = QStringLiteral("根据规定，您需要年满18周岁才能继续。");
inline const QString VerifyAndAdultMessage = QStringLiteral("根据规定，您需要完成实名认证并确认年满18周岁才能继续。");

// Whole years from the birthday to `today`: one less while this year's birthday is still
// ahead. 0 without a birthday.
[[nodiscard]] int ageOn(const std::optional<QDate> &birthday, const QDate &today);

struct Decision
{
    enum class Verdict {
        Allowed,
        // No token stored.
        LoginRequired,
        // A token but no readable account record.
        UserDataMissing,
        // Not verified, or younger than 18: `message` says which.
        Restricted,
    };
    Verdict verdict = Verdict::LoginRequired;
    QString message;
    // The account has a real name on record.
    bool verified = false;

    [[nodiscard]] bool allowed() const { return verdict == Verdict::Allowed; }
};

// The check itself, from what is stored on this computer. `savedUser` is the account record
// (its `realName` and `birthday` are read); a record that cannot be read counts as none.
[[nodiscard]] Decision decide(bool loggedIn, const std::optional<QJsonObject> &savedUser, const QDate &today);

// The same from the account service's stored sign-in, today's local date.
QCoro::Task<Decision> checkCurrentUser();

// How a failed downloadGame / playOnlineGame result is shown.
struct Refusal
{
    enum class Kind {
        // "LOGIN_REQUIRED": the login dialog.
        LoginRequired,
        // "REAL_NAME_REQUIRED" / "AGE_RESTRICTION": the access-limit dialog with `text`.
        AccessLimited,
        // Anything else: a red message with `text`.
        Error,
    };
    Kind kind = Kind::Error;
    QString text;
    // The access-limit dialog offers "去认证" only when the text speaks of the real-name check.
    [[nodiscard]] bool offersVerification() const { return kind == Kind::AccessLimited && text.contains(QStringLiteral("实名认证")); }
};
[[nodiscard]] Refusal readRefusal(const QVariantMap &result);
}
