/*
 * Converts account records between JSON and User, and parses and prints their timestamps to the
 * microsecond. Reading is strict: fromJsonText() parses the text, scans the same bytes for numbers
 * written with a fraction or exponent, and hands both results to fromJson(), where one unreadable
 * field rejects the whole record. Writing goes through one ordered field list, which toJson() and
 * toJsonText() share. The VIP checks at the end work on the loaded fields and compare the expiry
 * with the current or a given time.
 */
#include "user.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cstring>

using namespace Qt::StringLiterals;

namespace
{
// QJsonObject::value() gives Undefined for a missing key, so a missing key and an explicit null
// are treated alike.
bool isAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// Each reader leaves the default in place for an absent value and answers false when the
// value's JSON type makes the whole record unreadable.

bool readText(const QJsonValue &value, QString &out)
{
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

bool readBool(const QJsonValue &value, bool &out)
{
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isBool()) {
        return false;
    }
    out = value.toBool();
    return true;
}

// A JSON integer: the parser keeps numbers written without a fraction or exponent as exact
// 64-bit integers, so 2.0 and 1e3 stay doubles and are refused here.
bool readInteger(const QJsonValue &value, qint64 &out, bool writtenAsFraction)
{
    if (isAbsent(value)) {
        return true;
    }
    // The spelling is judged before the value, so 2.0 is refused even though it equals a whole
    // number. The caller has to supply this flag, because a parsed value does not show how it was
    // written.
    if (writtenAsFraction) {
        return false;
    }
    // QJsonValue has a single type for all numbers, while QCborValue can tell integers from
    // doubles. Strings, booleans and numbers beyond 64 bits fail the same test.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (!number.isInteger()) {
        return false;
    }
    out = number.toInteger();
    return true;
}

bool readOptionalDate(const QJsonValue &value, std::optional<PreciseDateTime> &out)
{
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    // Text that does not parse leaves out empty and answers false, so a malformed date rejects the
    // record instead of passing as a missing one.
    out = PreciseDateTime::parse(value.toString());
    return out.has_value();
}

bool readDate(const QJsonValue &value, PreciseDateTime &out, const QDateTime &now)
{
    if (isAbsent(value)) {
        out = PreciseDateTime::fromDateTime(now);
        return true;
    }
    std::optional<PreciseDateTime> parsed;
    if (!readOptionalDate(value, parsed)) {
        return false;
    }
    // An absent value has already returned above, and a successful read of a present one always
    // fills parsed, so the dereference has a value.
    out = *parsed;
    return true;
}

// An unset date is written as null, which readOptionalDate() reads back as unset.
QJsonValue dateJson(const std::optional<PreciseDateTime> &date)
{
    return date ? QJsonValue(date->toString()) : QJsonValue(QJsonValue::Null);
}

// One value as JSON text: a one-element array is the smallest document Qt writes it into.
QByteArray jsonScalar(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Drops the two brackets: ["a"] is 5 bytes, and the 3 bytes from position 1 are "a" with its
    // quotes. Qt has already done the escaping.
    return array.mid(1, array.size() - 2);
}

// The width is a minimum: padded(7, 2) gives "07", and a longer number is not cut.
QString padded(qint64 value, int width)
{
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}
}

// Accepts dates with or without separators, such as 2024-01-02 or 20240102, and years beyond four
// digits only with a sign and exactly six digits. The pattern checks the shape alone; QDate and
// QTime then check the ranges, so 2024-02-30 matches but gives nullopt.
std::optional<PreciseDateTime> PreciseDateTime::parse(const QString &text)
{
    // year, month, day, then optionally hour, minute, second, fraction and zone.
    static const QRegularExpression grammar(uR"(^([+-]\d{6}|\d{4})-?(\d\d)-?(\d\d))"
                                            uR"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)? ?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"_s);
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int year = match.captured(1).toInt();
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Groups that did not take part in the match are empty and convert to 0, so a bare date means
    // midnight and "T10" means 10:00:00.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    // Digits beyond microseconds are dropped rather than rounded, so a value never moves
    // into the next second.
    const QString fraction = match.captured(7).left(6).leftJustified(6, u'0');
    const int micros = fraction.toInt();
    // QTime holds only milliseconds, so 123456 is split into 123 here and the remaining 456 in
    // result.microseconds.
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid()) {
        return std::nullopt;
    }

    PreciseDateTime result;
    result.microseconds = micros % 1000;
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        result.time = QDateTime(date, time, Qt::LocalTime);
        // A local date-time can be invalid even when its date and its time are each valid, so the
        // combination is checked again.
        if (!result.time.isValid()) {
            return std::nullopt;
        }
        return result;
    }
    qint64 offsetSeconds = 0;
    if (zone != u"Z"_s && zone != u"z"_s) {
        // Without sign and colon, "+05:30" becomes "0530", giving 5 hours and 30 minutes. "-08"
        // has two digits only, so its minutes are 0.
        const QString digits = QString(zone.mid(1)).remove(u':');
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
    }
    // The offset says how far the written clock is ahead of UTC, so it is subtracted: 12:00+05:30
    // has an offset of 19800 seconds and becomes 06:30 UTC. The result keeps the instant but not
    // the original offset.
    result.time = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    return result;
}

QString PreciseDateTime::toString() const
{
    const QDate date = time.date();
    const QTime clock = time.time();
    const int year = date.year();
    // Years outside 0 to 9999 get a sign and six digits, the form parse() expects: 12024 becomes
    // "+012024" and -44 becomes "-000044".
    const QString yearText = (year >= 0 && year <= 9999) ? padded(year, 4) : (year < 0 ? u"-"_s : u"+"_s) + padded(std::abs(year), 6);
    QString text = yearText + u'-' + padded(date.month(), 2) + u'-' + padded(date.day(), 2) + u'T' + padded(clock.hour(), 2) + u':' + padded(clock.minute(), 2)
        + u':' + padded(clock.second(), 2) + u'.' + padded(clock.msec(), 3);
    // Three more digits directly extend the milliseconds: 123 ms and 5 microseconds print as
    // ".123005". With no microseconds the fraction stays at three digits.
    if (microseconds != 0) {
        text += padded(microseconds, 3);
    }
    // Text without a zone is read back by parse() as local time, so the Z is what keeps a UTC
    // value from shifting.
    if (isUtc()) {
        text += u'Z';
    }
    return text;
}

std::optional<User> User::fromJson(const QJsonObject &json, const QSet<QString> &fractionKeys)
{
    User user;
    // Taken once, so a record lacking both createdAt and updatedAt gets the same moment for both.
    const QDateTime now = QDateTime::currentDateTime();
    const auto v = [&json](QLatin1StringView key) {
        return json.value(key);
    };
    // Only integer fields need the fraction keys. The set must describe this very object; one
    // taken from another level would refuse or admit the wrong fields.
    const auto readInt = [&json, &fractionKeys](QLatin1StringView key, qint64 &out) {
        return readInteger(json.value(key), out, fractionKeys.contains(key));
    };
    // The chain stops at the first unreadable field. The fields read so far stay in the local
    // user, which is dropped, so callers never see a half-filled record. Keys not named here are
    // ignored.
    const bool ok = readInt("id"_L1, user.id) //
        && readText(v("username"_L1), user.username) //
        && readText(v("phone"_L1), user.phone) //
        && readText(v("email"_L1), user.email) //
        && readText(v("avatar"_L1), user.avatar) //
        && readText(v("nickname"_L1), user.nickname) //
        && readText(v("realName"_L1), user.realName) //
        && readText(v("idNumber"_L1), user.idNumber) //
        && readText(v("gender"_L1), user.gender) //
        && readOptionalDate(v("birthday"_L1), user.birthday) //
        && readText(v("bio"_L1), user.bio) //
        && readText(v("role"_L1), user.role) //
        && readBool(v("isActive"_L1), user.isActive) //
        && readBool(v("isBanned"_L1), user.isBanned) //
        && readOptionalDate(v("bannedAt"_L1), user.bannedAt) //
        && readText(v("banReason"_L1), user.banReason) //
        && readBool(v("isVip"_L1), user.isVip) //
        && readInt("vipLevel"_L1, user.vipLevel) //
        && readOptionalDate(v("vipExpiry"_L1), user.vipExpiry) //
        && readOptionalDate(v("vipStarted"_L1), user.vipStarted) //
        && readText(v("vipType"_L1), user.vipType) //
        && readText(v("vipNote"_L1), user.vipNote) //
        && readInt("lumoraCoins"_L1, user.lumoraCoins) //
        && readInt("points"_L1, user.points) //
        && readOptionalDate(v("lastLogin"_L1), user.lastLogin) //
        && readInt("loginCount"_L1, user.loginCount) //
        && readText(v("lastIp"_L1), user.lastIp) //
        && readDate(v("createdAt"_L1), user.createdAt, now) //
        && readDate(v("updatedAt"_L1), user.updatedAt, now) //
        && readBool(v("isRealNameVerified"_L1), user.isRealNameVerified) //
        && readOptionalDate(v("realNameVerifiedAt"_L1), user.realNameVerifiedAt) //
        && readBool(v("isAdult"_L1), user.isAdult);
    if (!ok) {
        return std::nullopt;
    }
    return user;
}

std::optional<User> User::fromJsonText(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // The scan for fraction keys relies on well-formed text, so it runs only once the parser has
    // accepted the bytes. A top-level array is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return fromJson(document.object(), fractionKeys(text));
}

namespace
{
// Walks JSON text that Qt has already accepted, noting how numbers were written.
class FractionScanner
{
public:
    // Keeps pointers into the caller's bytes without owning them, so the array must outlive the
    // scanner.
    FractionScanner(const QByteArray &json, const QString &member)
        : m_p(json.constData())
        , m_end(json.constData() + json.size())
        , m_member(member)
    {
    }

    // Works once per scanner, since the read position is not rewound. Without a member name, the
    // keys of the outermost object are collected; with one, collecting waits until that member is
    // reached.
    QSet<QString> run()
    {
        value(0, m_member.isEmpty());
        return m_keys;
    }

private:
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }

    // Must be entered on the opening quote and leaves the position just after the closing one.
    QString string()
    {
        ++m_p; // the opening quote
        const char *start = m_p;
        bool escaped = false;
        bool hasEscapes = false;
        while (m_p < m_end) {
            // A character after a backslash is passed over unexamined, so an escaped quote does
            // not end the string and an escaped backslash does not escape what follows it.
            if (escaped) {
                escaped = false;
            } else if (*m_p == '\\') {
                escaped = hasEscapes = true;
            } else if (*m_p == '"') {
                break;
            }
            ++m_p;
        }
        const QByteArray raw(start, m_p - start);
        ++m_p;
        if (!hasEscapes) {
            return QString::fromUtf8(raw);
        }
        // Decoding escapes with Qt itself makes the key equal to the one in the parsed object,
        // which the later lookup in the set depends on.
        return QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString();
    }

    // Reads one value; true when it is a number written with a fraction or an exponent.
    // collect: the value is the object whose keys are wanted.
    bool value(int depth, bool collect)
    {
        skipBlanks();
        if (m_p >= m_end) {
            return false;
        }
        if (*m_p == '{') {
            ++m_p;
            while (true) {
                skipBlanks();
                if (m_p >= m_end || *m_p == '}') {
                    ++m_p;
                    return false;
                }
                if (*m_p == ',') {
                    ++m_p;
                    continue;
                }
                const QString key = string();
                skipBlanks();
                ++m_p; // the colon
                // Only a key of the outermost object can be the wanted member. For member "user"
                // and {"user":{"id":2.0,"x":{"id":1.5}}}, the result is just "id", from the 2.0;
                // the object under "x" is walked without collecting.
                const bool intoMember = depth == 0 && !m_member.isEmpty() && key == m_member;
                // value() has to stand first: it also moves past the value, and testing collect
                // before it would leave the position on unread text.
                if (value(depth + 1, intoMember) && collect) {
                    m_keys.insert(key);
                }
            }
        }
        if (*m_p == '[') {
            ++m_p;
            while (true) {
                skipBlanks();
                if (m_p >= m_end || *m_p == ']') {
                    ++m_p;
                    return false;
                }
                if (*m_p == ',') {
                    ++m_p;
                    continue;
                }
                // The answer is dropped because array elements have no key, but the call is needed
                // to step over them, nested objects included.
                value(depth + 1, false);
            }
        }
        if (*m_p == '"') {
            // Quoted text is skipped as a whole, so "1.5" in quotes does not count as a number and
            // braces inside it do not disturb the walk.
            string();
            return false;
        }
        // A number, or one of true, false and null (whose letters include an "e").
        const bool number = *m_p == '-' || (*m_p >= '0' && *m_p <= '9');
        bool fraction = false;
        // The delimiter is left unread for the enclosing loop, which needs to see the comma or
        // closing bracket. "1e3" and "2.0" answer true, "-5" answers false.
        while (m_p < m_end && !std::strchr(",}] \t\r\n", *m_p)) {
            fraction = fraction || *m_p == '.' || *m_p == 'e' || *m_p == 'E';
            ++m_p;
        }
        return number && fraction;
    }

    const char *m_p;
    const char *m_end;
    QString m_member;
    QSet<QString> m_keys;
};
}

// An empty member selects the outermost object. The text must be valid JSON, as the scanner steps
// over colons and quotes without checking them. If the member is missing or is not an object, the
// set is empty.
QSet<QString> User::fractionKeys(const QByteArray &json, const QString &member)
{
    return FractionScanner(json, member).run();
}

namespace
{
// A list of pairs keeps this order, whereas QJsonObject sorts its keys. The names must match those
// read in fromJson(), and a new field has to be added in both places to survive writing and
// reading back.
QList<std::pair<QString, QJsonValue>> orderedFields(const User &u)
{
    return {
        { u"id"_s, u.id },
        { u"username"_s, u.username },
        { u"phone"_s, u.phone },
        { u"email"_s, u.email },
        { u"avatar"_s, u.avatar },
        { u"nickname"_s, u.nickname },
        { u"realName"_s, u.realName },
        { u"idNumber"_s, u.idNumber },
        { u"gender"_s, u.gender },
        { u"birthday"_s, dateJson(u.birthday) },
        { u"bio"_s, u.bio },
        { u"role"_s, u.role },
        { u"isActive"_s, u.isActive },
        { u"isBanned"_s, u.isBanned },
        { u"bannedAt"_s, dateJson(u.bannedAt) },
        { u"banReason"_s, u.banReason },
        { u"isVip"_s, u.isVip },
        { u"vipLevel"_s, u.vipLevel },
        { u"vipExpiry"_s, dateJson(u.vipExpiry) },
        { u"vipStarted"_s, dateJson(u.vipStarted) },
        { u"vipType"_s, u.vipType },
        { u"vipNote"_s, u.vipNote },
        { u"lumoraCoins"_s, u.lumoraCoins },
        { u"points"_s, u.points },
        { u"lastLogin"_s, dateJson(u.lastLogin) },
        { u"loginCount"_s, u.loginCount },
        { u"lastIp"_s, u.lastIp },
        { u"createdAt"_s, u.createdAt.toString() },
        { u"updatedAt"_s, u.updatedAt.toString() },
        { u"isRealNameVerified"_s, u.isRealNameVerified },
        { u"realNameVerifiedAt"_s, dateJson(u.realNameVerifiedAt) },
        { u"isAdult"_s, u.isAdult },
    };
}
}

// For callers that need an object; the field order is lost here, and toJsonText() is the one that
// keeps it.
QJsonObject User::toJson() const
{
    QJsonObject json;
    for (const auto &[key, value] : orderedFields(*this)) {
        json.insert(key, value);
    }
    return json;
}

QByteArray User::toJsonText() const
{
    QByteArray text = "{";
    bool first = true;
    for (const auto &[key, value] : orderedFields(*this)) {
        if (!first) {
            text += ',';
        }
        first = false;
        // Keys pass through the same conversion as values, which supplies their quotes.
        text += jsonScalar(key) + ':' + jsonScalar(value);
    }
    text += '}';
    return text;
}

bool User::isVipActive() const
{
    return isVipActiveAt(QDateTime::currentDateTime());
}

bool User::isVipActiveAt(const QDateTime &now) const
{
    if (!isVip) {
        return false;
    }
    // A VIP without an expiry date does not run out.
    if (!vipExpiry) {
        return true;
    }
    // Pairs compare milliseconds first and the finer part second; now has no finer part, hence the
    // 0. At now = (1000, 0), an instant() of (1000, 500) is still active, while (1000, 0) has
    // ended because the comparison is strict.
    return std::pair<qint64, int>(now.toMSecsSinceEpoch(), 0) < vipExpiry->instant();
}

QString User::vipLevelText() const
{
    if (!isVipActive()) {
        return {};
    }
    // Level 3 gives "VIP3"; level 0 or below gives plain "VIP". An expired or absent VIP has
    // already returned an empty string.
    return vipLevel > 0 ? u"VIP"_s + QString::number(vipLevel) : u"VIP"_s;
}
