/*
 * Decides from the local sign-in whether the user may download or play, and sorts a failed
 * request's result into the kinds the interface can show. The stored token and account record are
 * collected first and handed to the decision together with today's date, so the decision itself
 * reads neither clock nor store. Reading a refusal is independent of that check.
 */
#include "gameaccess.h"

#include "apiclient.h"
#include "preferencestore.h"

#include <QDateTime>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace
{
// The account record's birthday: absent (missing or null), a date, or unreadable.
struct BirthdayField
{
    // Keeps an absent birthday apart from a malformed one: absent counts as age 0 and ends as
    // Restricted, malformed ends as UserDataMissing.
    bool readable = true;
    std::optional<QDate> date;
};

BirthdayField readBirthday(const QJsonObject &user)
{
    const QJsonValue value = user.value("birthday"_L1);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isString()) {
        return { false, {} };
    }
    QString text = value.toString();
    // ISO-8601 also allows a space between date and time.
    if (text.size() > 10 && text.at(10) == u' ') {
        text[10] = u'T';
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) {
        // The calendar date as written: a birthday is a day, not an instant.
        return { true, moment.date() };
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) {
        return { true, date };
    }
    return { false, {} };
}
}

int GameAccess::ageOn(const std::optional<QDate> &birthday, const QDate &today)
{
    if (!birthday || !birthday->isValid()) {
        return 0;
    }
    int age = today.year() - birthday->year();
    // Born 2008-06-15: on 2026-06-14 the difference of 18 drops to 17, a day later it stays 18.
    // Someone born on 29 February turns a year older on 1 March in a common year.
    if (today.month() < birthday->month() || (today.month() == birthday->month() && today.day() < birthday->day())) {
        --age;
    }
    return age;
}

GameAccess::Decision GameAccess::decide(bool loggedIn, const std::optional<QJsonObject> &savedUser, const QDate &today)
{
    using Verdict = Decision::Verdict;
    if (!loggedIn) {
        return { Verdict::LoginRequired, {}, false };
    }
    if (!savedUser) {
        return { Verdict::UserDataMissing, u"无法获取用户信息，请重新登录"_s, false };
    }
    const QJsonValue realName = savedUser->value("realName"_L1);
    const BirthdayField birthday = readBirthday(*savedUser);
    if (!(realName.isString() || realName.isUndefined() || realName.isNull()) || !birthday.readable) {
        // A record whose fields have the wrong kind is as good as none.
        return { Verdict::UserDataMissing, u"无法获取用户信息，请重新登录"_s, false };
    }
    // A missing or null name converts to an empty string, so such an account is unverified, not
    // unreadable.
    const bool verified = !realName.toString().isEmpty();
    const int age = ageOn(birthday.date, today);
    if (verified && age >= 18) {
        return { Verdict::Allowed, {}, true };
    }
    // A verified user of 17 is told only about the age; an unverified one is told about both
    // conditions, even when the birthday gives 30.
    return { Verdict::Restricted, verified ? AdultOnlyMessage : VerifyAndAdultMessage, verified };
}

QCoro::Task<GameAccess::Decision> GameAccess::checkCurrentUser()
{
    // Asked when a game is opened, downloaded or played, well after start-up: the credential
    // store has answered by then.
    const bool loggedIn = ApiClient::storedToken().has_value();
    PreferenceStore *store = PreferenceStore::instance();
    std::optional<QJsonObject> user;
    if (const PrefValue<QString> text = store->getString(u"user_data"_s); text.has()) {
        // Text that is not a JSON object leaves `user` empty, which the decision treats like a
        // missing record.
        const QJsonDocument doc = QJsonDocument::fromJson(text.value().toUtf8());
        if (doc.isObject()) {
            user = doc.object();
        }
    }
    co_return decide(loggedIn, user, QDate::currentDate());
}

GameAccess::Refusal GameAccess::readRefusal(const QVariantMap &result)
{
    const QString code = result.value(u"code"_s).toString();
    QString text;
    // An explicit null counts as absent and falls through to `error`; an empty string does not,
    // and is used as the text.
    if (result.contains(u"message"_s) && !result.value(u"message"_s).isNull()) {
        text = result.value(u"message"_s).toString();
    } else if (result.contains(u"error"_s) && !result.value(u"error"_s).isNull()) {
        text = result.value(u"error"_s).toString();
    } else {
        text = u"下载失败"_s;
    }
    if (code == u"LOGIN_REQUIRED"_s) {
        return { Refusal::Kind::LoginRequired, text };
    }
    if (code == u"REAL_NAME_REQUIRED"_s || code == u"AGE_RESTRICTION"_s) {
        return { Refusal::Kind::AccessLimited, text };
    }
    // Codes not listed above end here with their text, for example "YOUTH_MODE_RESTRICTED" from
    // the game service.
    return { Refusal::Kind::Error, text };
}
