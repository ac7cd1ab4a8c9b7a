/*
 * Checks how user records are read from JSON and written back, and the date type they contain.
 * Parsing is strict: a value of the wrong type, or a fractional spelling of a whole-number field,
 * rejects the whole record, while missing fields take defaults. Because a parsed QJsonObject no
 * longer shows whether a number was spelled 2 or 2.0, the fraction checks work on the raw text.
 * Round trips through both output forms must return an equal record, microseconds included.
 */
#include "testenv.h"
#include "user.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Text that does not parse gives an empty object without any error, so a typo in a literal would
// look like a record made of defaults.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A record with every field set away from its default, microseconds and both zone kinds
// included.
QJsonObject fullRecord()
{
    // The id is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it. isActive and isAdult are false because they default to true.
    return object("{ "
                  "\"id\": 9007199254740993, \"username\": \"alice\", \"phone\": \"13800138000\", \"email\": \"a@example.com\", "
                  "\"avatar\": \"/uploads/avatars/1.png\", \"nickname\": \"小爱\", \"realName\": \"张*\", \"idNumber\": \"110***********1234\", "
                  "\"gender\": \"female\", \"birthday\": \"2000-02-29T00:00:00.000\", \"bio\": \"hello\", \"role\": \"admin\", "
                  "\"isActive\": false, \"isBanned\": true, \"bannedAt\": \"2024-01-02T03:04:05.678901Z\", \"banReason\": \"spam\", "
                  "\"isVip\": true, \"vipLevel\": 4, \"vipExpiry\": \"2999-12-31T23:59:59.999Z\", \"vipStarted\": \"2024-05-06T07:08:09.010\", "
                  "\"vipType\": \"invite\", \"vipNote\": \"note\", \"lumoraCoins\": 120, \"points\": -3, "
                  "\"lastLogin\": \"2024-06-01 12:00:00.000001+08:00\", \"loginCount\": 7, \"lastIp\": \"127.0.0.1\", "
                  "\"createdAt\": \"2023-01-01T00:00:00.000Z\", \"updatedAt\": \"2023-01-02T00:00:00.500250\", "
                  "\"isRealNameVerified\": true, \"realNameVerifiedAt\": \"2024-02-02T02:02:02.002Z\", \"isAdult\": false "
                  "}");
}
}

class UserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectGivesDefaults()
    {
        TestEnv env;
        // The two clock readings enclose the parse, because a missing createdAt is filled with the
        // current time and can only be checked as a range.
        const QDateTime before = QDateTime::currentDateTime();
        // An explicit null counts as a missing field here, not as a wrong type.
        const std::optional<User> user = User::fromJson(object("{\"phone\": null}"));
        const QDateTime after = QDateTime::currentDateTime();
        // QVERIFY leaves the test when it fails, which keeps the dereferences below from touching
        // an empty optional.
        QVERIFY(user);
        QCOMPARE(user->id, 0);
        QCOMPARE(user->phone, QString());
        QCOMPARE(user->role, u"user"_s);
        QVERIFY(user->isActive);
        QVERIFY(user->isAdult);
        QVERIFY(!user->isBanned && !user->isVip && !user->isRealNameVerified);
        QCOMPARE(user->vipLevel, 0);
        QCOMPARE(user->lumoraCoins, 0);
        QVERIFY(!user->birthday && !user->vipExpiry && !user->lastLogin && !user->realNameVerifiedAt);
        // The filled-in time is local rather than UTC, and createdAt and updatedAt share the same
        // instant.
        QVERIFY(!user->createdAt.isUtc());
        QVERIFY(user->createdAt.time >= before && user->createdAt.time <= after);
        QCOMPARE(user->updatedAt.time, user->createdAt.time);
        // An unset date is written as an explicit null; the key is not left out.
        QCOMPARE(user->toJson().value("birthday"_L1), QJsonValue(QJsonValue::Null));
    }

    void wrongTypeFailsTheWholeParse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("id as text") << QByteArray("{\"id\": \"12\"}");
        // The value is whole, but its spelling with a decimal point is enough to reject it. The
        // same goes for the exponent in the next row.
        QTest::addRow("level as fraction") << QByteArray("{\"vipLevel\": 2.0}");
        QTest::addRow("coins with exponent") << QByteArray("{\"lumoraCoins\": 1e3}");
        // This is 2^64, one more than even an unsigned 64-bit integer can hold.
        QTest::addRow("id beyond 64 bits") << QByteArray("{\"id\": 18446744073709551616}");
        QTest::addRow("phone as number") << QByteArray("{\"phone\": 13800138000}");
        QTest::addRow("flag as text") << QByteArray("{\"isVip\": \"true\"}");
        QTest::addRow("date as number") << QByteArray("{\"birthday\": 946684800}");
        QTest::addRow("date not parsable") << QByteArray("{\"vipExpiry\": \"tomorrow\"}");
        // 2023 is not a leap year, so the day has to be refused and not carried over into March.
        QTest::addRow("no such day") << QByteArray("{\"createdAt\": \"2023-02-29T00:00:00\"}");
        QTest::addRow("hour 24") << QByteArray("{\"lastLogin\": \"2023-02-01T24:00:00\"}");
        QTest::addRow("nested object") << QByteArray("{\"username\": {\"first\": \"a\"}}");
    }

    void wrongTypeFailsTheWholeParse()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!User::fromJsonText(json));
    }

    void fractionsAreFoundInTheText()
    {
        const QByteArray answer = "{\"success\": true, \"rate\": 1.5, \"user\": {\"vipLevel\": 2.0, \"id\": 3, \"note\": \"a,b}\\\"2.5\", "
                                  "\"lumora\\u0043oins\": 1E2, \"inner\": {\"points\": 4.5}, \"list\": [1.5, {\"loginCount\": 2e1}]}}";
        // Only direct members of the named object count, so points and loginCount, one level
        // deeper, are not reported.
        QCOMPARE(User::fractionKeys(answer, u"user"_s), QSet<QString>({ u"vipLevel"_s, u"lumoraCoins"_s }));
        // Without a name the outermost object is examined, again without descending into user.
        QCOMPARE(User::fractionKeys(answer), QSet<QString>({ u"rate"_s }));
        const QJsonObject user = QJsonDocument::fromJson(answer).object().value("user"_L1).toObject();
        // QJson has already turned 2.0 and 1E2 into whole numbers, so the object alone passes.
        // Passing the keys found in the text makes the same object fail.
        QVERIFY(User::fromJson(user));
        QVERIFY(!User::fromJson(user, User::fractionKeys(answer, u"user"_s)));
    }

    void notAnObjectFails()
    {
        QVERIFY(!User::fromJsonText("not json"));
        QVERIFY(!User::fromJsonText("[1, 2]"));
        QVERIFY(!User::fromJsonText(""));
    }

    void roundTripKeepsEveryField()
    {
        const std::optional<User> user = User::fromJson(fullRecord());
        QVERIFY(user);
        QCOMPARE(user->id, 9007199254740993LL);
        // Noon at +08:00 is 04:00 in UTC. The offset is applied and not kept, while the last
        // microsecond survives.
        QCOMPARE(user->lastLogin->toString(), u"2024-06-01T04:00:00.000001Z"_s);
        // The field holds only what lies below the millisecond: .678901 splits into 678 ms and 901
        // µs.
        QCOMPARE(user->bannedAt->microseconds, 901);

        const std::optional<User> again = User::fromJson(user->toJson());
        QVERIFY(again);
        QVERIFY(*again == *user);
        const std::optional<User> fromText = User::fromJsonText(user->toJsonText());
        QVERIFY(fromText);
        QVERIFY(*fromText == *user);
        // The text writer and the object writer have to agree on every key and value, so a new
        // field belongs in both.
        QCOMPARE(QJsonDocument::fromJson(user->toJsonText()).object(), user->toJson());
    }

    void textKeepsTableOrder()
    {
        const QByteArray text = User::fromJson(object("{\"id\": 3}"))->toJsonText();
        // The order of this list is the expected order of the output. A new field has to be added
        // here at its place and also counted in the total of 32 below.
        const QStringList keys { u"id"_s, u"username"_s, u"phone"_s, u"email"_s, u"avatar"_s, u"nickname"_s, u"realName"_s, u"idNumber"_s, u"gender"_s,
            u"birthday"_s, u"bio"_s, u"role"_s, u"isActive"_s, u"isBanned"_s, u"bannedAt"_s, u"banReason"_s, u"isVip"_s, u"vipLevel"_s, u"vipExpiry"_s,
            u"vipStarted"_s, u"vipType"_s, u"vipNote"_s, u"lumoraCoins"_s, u"points"_s, u"lastLogin"_s, u"loginCount"_s, u"lastIp"_s, u"createdAt"_s,
            u"updatedAt"_s, u"isRealNameVerified"_s, u"realNameVerifiedAt"_s, u"isAdult"_s };
        qsizetype at = 0;
        for (const QString &key : keys) {
            // Each search starts at the previous match, so a key written too early is not found.
            // The result is then -1, which is below at and fails the check.
            const qsizetype found = text.indexOf('"' + key.toUtf8() + "\":", at);
            QVERIFY2(found >= at, qPrintable(key));
            at = found;
        }
        QVERIFY(text.startsWith("{\"id\":3,\"username\":\"\","));
        QVERIFY(text.contains("\"birthday\":null,"));
        QCOMPARE(QJsonDocument::fromJson(text).object().size(), 32);
    }

    void dateGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // Text without a zone stays local and is written without a suffix; a missing time becomes
        // midnight.
        QTest::addRow("date only, local") << u"2024-03-07"_s << u"2024-03-07T00:00:00.000"_s;
        QTest::addRow("T and Z") << u"2024-03-07T10:20:30Z"_s << u"2024-03-07T10:20:30.000Z"_s;
        QTest::addRow("blank, no seconds") << u"2024-03-07 10:20"_s << u"2024-03-07T10:20:00.000"_s;
        QTest::addRow("milliseconds") << u"2024-03-07T10:20:30.123Z"_s << u"2024-03-07T10:20:30.123Z"_s;
        QTest::addRow("microseconds") << u"2024-03-07T10:20:30.123456Z"_s << u"2024-03-07T10:20:30.123456Z"_s;
        // The digits are a decimal fraction, so .5 means 500 ms and not 5. Output has three
        // digits, or six when there are microseconds to keep.
        QTest::addRow("one fraction digit") << u"2024-03-07T10:20:30.5"_s << u"2024-03-07T10:20:30.500"_s;
        // Digits after the sixth are cut off, not rounded: 123456789 becomes 123456.
        QTest::addRow("nanoseconds dropped") << u"2024-03-07T10:20:30.123456789Z"_s << u"2024-03-07T10:20:30.123456Z"_s;
        // 01:00 minus eight hours is 17:00 on the previous day, so the conversion has to carry
        // into the date.
        QTest::addRow("offset to UTC") << u"2024-03-07T01:00:00+08:00"_s << u"2024-03-06T17:00:00.000Z"_s;
        QTest::addRow("short offset") << u"2024-03-07T01:00:00-05"_s << u"2024-03-07T06:00:00.000Z"_s;
        QTest::addRow("basic form") << u"20240307T102030"_s << u"2024-03-07T10:20:30.000"_s;
        QTest::addRow("lower-case z") << u"2024-03-07T10:20:30z"_s << u"2024-03-07T10:20:30.000Z"_s;
        // Microseconds since the epoch of such years do not fit 64 bits.
        QTest::addRow("six-digit year") << u"+999999-12-31T23:59:59.999999Z"_s << u"+999999-12-31T23:59:59.999999Z"_s;
    }

    void dateGrammar()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const std::optional<PreciseDateTime> parsed = PreciseDateTime::parse(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->toString(), written);
        // Parsing the written form must give an equal value, zone kind and microseconds included,
        // so nothing is lost when a date is saved and loaded again.
        QCOMPARE(PreciseDateTime::parse(written), parsed);
    }

    void badDatesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QString();
        QTest::addRow("words") << u"yesterday"_s;
        QTest::addRow("month 13") << u"2024-13-01"_s;
        // The whole text has to match; a valid date followed by anything else is refused.
        QTest::addRow("trailing text") << u"2024-03-07T10:20:30Zabc"_s;
        QTest::addRow("T without time") << u"2024-03-07T"_s;
        // Offset minutes end at 59; 60 is not carried over into the hour.
        QTest::addRow("offset minutes 60") << u"2024-03-07T10:00:00+01:60"_s;
    }

    void badDatesAreRefused()
    {
        QFETCH(QString, text);
        QVERIFY(!PreciseDateTime::parse(text));
    }

    void vipLevelText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        // Both times are taken when the rows are built. One second back has already expired by
        // then, and an hour ahead leaves ample room for the test to run.
        const QByteArray past = QDateTime::currentDateTimeUtc().addSecs(-1).toString(Qt::ISODateWithMs).toUtf8();
        const QByteArray future = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs).toUtf8();
        QTest::addRow("permanent level 3") << QByteArray("{\"isVip\": true, \"vipLevel\": 3}") << u"VIP3"_s << true;
        QTest::addRow("level 0") << QByteArray("{\"isVip\": true, \"vipLevel\": 0}") << u"VIP"_s << true;
        // Only a level above 0 is appended to the text, so 0 and -2 both give plain VIP.
        QTest::addRow("negative level") << QByteArray("{\"isVip\": true, \"vipLevel\": -2}") << u"VIP"_s << true;
        // An expiry in the past overrides isVip: the membership is inactive and the text empty.
        // Without an expiry, as in the first row, it does not end.
        QTest::addRow("expired a second ago") << QByteArray("{\"isVip\": true, \"vipLevel\": 3, \"vipExpiry\": \"" + past + "\"}") << QString() << false;
        QTest::addRow("expires in an hour") << QByteArray("{\"isVip\": true, \"vipLevel\": 1, \"vipExpiry\": \"" + future + "\"}") << u"VIP1"_s << true;
        QTest::addRow("not vip") << QByteArray("{\"isVip\": false, \"vipLevel\": 5}") << QString() << false;
        QTest::addRow("expires in year 999999") << QByteArray("{\"isVip\": true, \"vipLevel\": 2, \"vipExpiry\": \"+999999-01-01T00:00:00Z\"}") << u"VIP2"_s
                                                << true;
    }

    void vipLevelText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(bool, active);
        const std::optional<User> user = User::fromJsonText(json);
        QVERIFY(user);
        QCOMPARE(user->vipLevelText(), text);
        QCOMPARE(user->isVipActive(), active);
    }

    void derivedValues()
    {
        // An empty nickname counts as none, so the username is shown instead.
        QCOMPARE(User::fromJson(object("{\"username\": \"bob\", \"nickname\": \"\"}"))->displayName(), u"bob"_s);
        QCOMPARE(User::fromJson(object("{\"username\": \"bob\", \"nickname\": \"波波\"}"))->displayName(), u"波波"_s);
        // Neither spelling is accepted as an alias; only lumoraCoins fills the field, which
        // therefore keeps its default of 0.
        QCOMPARE(User::fromJson(object("{\"coins\": 50, \"lumora_coins\": 60}"))->lumoraCoins, 0);
        const User edited = User::fromJson(fullRecord())->copyWith(u"new bio"_s);
        User expected = *User::fromJson(fullRecord());
        // Shows first that equality notices a different bio. Without this, the final comparison
        // could pass even if the bio were ignored; with it, that comparison proves that copyWith()
        // changed nothing else.
        QVERIFY(!(edited == expected));
        expected.bio = u"new bio"_s;
        QVERIFY(edited == expected);
    }
};

QTEST_GUILESS_MAIN(UserTest)
#include "tst_user.moc"
