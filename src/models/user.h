#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

// A date-time as the account record carries it: ISO-8601 text with up to microseconds, either
// a UTC value (the text had "Z" or an offset) or a local wall-clock value (no zone). QDateTime
// stops at milliseconds, so the three further digits travel beside it.
struct PreciseDateTime
{
    // Milliseconds precision; Qt::UTC or Qt::LocalTime.
    QDateTime time;
    // 0..999: the microseconds beyond time's milliseconds.
    int microseconds = 0;

    // The ISO-8601 grammar the service and older clients write: a date alone, or a date and a
    // time joined by "T" or a blank; basic or extended form; optional seconds, fraction ("." or
    // ","; digits beyond the sixth are dropped), "Z" or a numeric offset. None when it is not
    // such a text or names no real date or time.
    [[nodiscard]] static std::optional<PreciseDateTime> parse(const QString &text);
    [[nodiscard]] static PreciseDateTime fromDateTime(const QDateTime &time) { return { time, 0 }; }

    // YYYY-MM-DDTHH:MM:SS.mmm, then the microsecond digits when they are not zero, then "Z" for
    // a UTC value. Years outside 0..9999 are written with a sign and six digits.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] bool isUtc() const { return time.timeSpec() == Qt::UTC; }
    // The instant as milliseconds since the epoch and the microseconds beyond them: instants
    // compare whatever their zones. Kept apart because the years the grammar allows (up to
    // six digits) take microseconds since the epoch beyond 64 bits.
    [[nodiscard]] std::pair<qint64, int> instant() const { return { time.toMSecsSinceEpoch(), microseconds }; }

    // Equal as written: the same instant and the same kind (UTC or local).
    bool operator==(const PreciseDateTime &other) const { return isUtc() == other.isUtc() && instant() == other.instant(); }
};

// The signed-in user's account record, as the service sends it and as "user_data" keeps it.
// A plain value: every field is named as its JSON key; edits build a new record.
struct User
{
    Q_GADGET
    QML_VALUE_TYPE(user)
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString realName MEMBER realName)
    Q_PROPERTY(QString idNumber MEMBER idNumber)
    Q_PROPERTY(QString gender MEMBER gender)
    Q_PROPERTY(QDateTime birthday READ birthdayTime)
    Q_PROPERTY(QString bio MEMBER bio)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(bool isBanned MEMBER isBanned)
    Q_PROPERTY(QString banReason MEMBER banReason)
    Q_PROPERTY(bool isVip MEMBER isVip)
    Q_PROPERTY(qint64 vipLevel MEMBER vipLevel)
    Q_PROPERTY(QDateTime vipExpiry READ vipExpiryTime)
    Q_PROPERTY(QString vipType MEMBER vipType)
    Q_PROPERTY(QString vipNote MEMBER vipNote)
    Q_PROPERTY(qint64 lumoraCoins MEMBER lumoraCoins)
    Q_PROPERTY(qint64 points MEMBER points)
    Q_PROPERTY(qint64 loginCount MEMBER loginCount)
    Q_PROPERTY(bool isRealNameVerified MEMBER isRealNameVerified)
    Q_PROPERTY(bool isAdult MEMBER isAdult)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(bool isVipActive READ isVipActive)
    Q_PROPERTY(QString vipLevelText READ vipLevelText)

public:
    qint64 id = 0;
    QString username;
    QString phone;
    QString email;
    QString avatar;
    QString nickname;
    QString realName;
    QString idNumber;
    QString gender;
    std::optional<PreciseDateTime> birthday;
    QString bio;
    QString role = QStringLiteral("user");
    bool isActive = true;
    bool isBanned = false;
    std::optional<PreciseDateTime> bannedAt;
    QString banReason;
    bool isVip = false;
    qint64 vipLevel = 0;
    std::optional<PreciseDateTime> vipExpiry;
    std::optional<PreciseDateTime> vipStarted;
    QString vipType;
    QString vipNote;
    qint64 lumoraCoins = 0;
    qint64 points = 0;
    std::optional<PreciseDateTime> lastLogin;
    qint64 loginCount = 0;
    QString lastIp;
    PreciseDateTime createdAt;
    PreciseDateTime updatedAt;
    bool isRealNameVerified = false;
    std::optional<PreciseDateTime> realNameVerifiedAt;
    bool isAdult = true;

    // Missing keys and nulls take the defaults; a value of another JSON type (a number as
    // text, a fraction for an integer, a date that does not parse) makes the whole record
    // unreadable. createdAt and updatedAt default to the moment of reading.
    //
    // Qt's JSON reader turns 2.0 into the integer 2, so a QJsonObject alone cannot tell a
    // fraction from an integer: fractionKeys names the keys whose numbers the text wrote with a
    // fraction or an exponent (see fractionKeys()), and those are refused where an integer is
    // expected.
    [[nodiscard]] static std::optional<User> fromJson(const QJsonObject &json, const QSet<QString> &fractionKeys = {});
    // Decodes JSON text first; none when it is not an object or the object is unreadable.
    [[nodiscard]] static std::optional<User> fromJsonText(const QByteArray &text);
    // The keys of an object in valid JSON text whose values are numbers written with a
    // fraction or an exponent: the top-level object's, or, when member is given, those of the
    // object under that key of the top-level object (an answer's "user").
    [[nodiscard]] static QSet<QString> fractionKeys(const QByteArray &json, const QString &member = {});

    // All 32 keys. A QJsonObject sorts its keys; toJsonText() writes them in field order.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QByteArray toJsonText() const;

    [[nodiscard]] User copyWith(const QString &newBio) const
    {
        User copy = *this;
        copy.bio = newBio;
        return copy;
    }

    [[nodiscard]] QString displayName() const { return nickname.isEmpty() ? username : nickname; }
    // VIP and either permanent (no expiry) or not yet expired, compared as instants.
    [[nodiscard]] bool isVipActive() const;
    [[nodiscard]] bool isVipActiveAt(const QDateTime &now) const;
    // "" when the membership is not active; "VIP3" for level 3; "VIP" for level 0 or below.
    [[nodiscard]] QString vipLevelText() const;

    [[nodiscard]] QDateTime birthdayTime() const { return birthday ? birthday->time : QDateTime(); }
    [[nodiscard]] QDateTime vipExpiryTime() const { return vipExpiry ? vipExpiry->time : QDateTime(); }

    bool operator==(const User &other) const = default;
};
