/*
 * Fixes how a game record is read from JSON and written back, and what is derived from it: the
 * download address, the platform names and the category labels. Most tests are tables whose rows
 * hold JSON text, which a helper parses before the game is read from it. Reading is tolerant in
 * some places and strict in others: missing or null fields get defaults, while a value of the
 * wrong type usually makes the whole record unreadable, and one unreadable record makes its list
 * unreadable. The tables mark where that border runs, so a change to the reader should be checked
 * against both sides.
 */
#include "game.h"
#include "gamecategory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Parses the JSON text of a test row. Valid JSON that is not an object comes back as an empty
// object.
QJsonObject object(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError) {
        // Stops the whole run, because a typo would otherwise turn into an empty object, which
        // reads as a game full of defaults and hides the mistake.
        qFatal("bad test JSON: %s", json);
    }
    return document.object();
}
}

// Needs no TestEnv: these tests work on values in memory and use no store.
class TestGame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: the record as received, whether it is readable, and the fields of toJson() that
    // must then hold (by key).
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QByteArray>("expected");

        // The two kinds of empty differ: absent lists become [], while an absent downloadUrls
        // stays null and not an empty map.
        QTest::addRow("only id and name: defaults") << QByteArray(R"({"id":1,"name":"A"})") << true
                                                    << QByteArray(R"({"id":1,"name":"A","status":"active","rating":0,"downloads":0,"screenshots":[],
                                                                    "tags":[],"downloadUrls":null,"onlineGameUrl":null,"isFeatured":false,
                                                                    "isOnlineGame":false,"downloadUrl":"","category":""})");
        QTest::addRow("snake_case when camelCase is missing")
            << QByteArray(
                   R"({"image_url":"i","icon_url":"c","package_name":"p","download_url":"d","is_featured":true,"is_online_game":true,"online_game_url":"o"})")
            << true
            << QByteArray(R"({"imageUrl":"i","iconUrl":"c","packageName":"p","downloadUrl":"d","isFeatured":true,"isOnlineGame":true,"onlineGameUrl":"o"})");
        QTest::addRow("camelCase wins over snake_case") << QByteArray(R"({"imageUrl":"new","image_url":"old"})") << true << QByteArray(R"({"imageUrl":"new"})");
        // Null counts as missing, so the older spelling still gets its turn; only a camelCase
        // value that is not null wins.
        QTest::addRow("null camelCase falls back to snake_case")
            << QByteArray(R"({"imageUrl":null,"image_url":"old"})") << true << QByteArray(R"({"imageUrl":"old"})");
        QTest::addRow("null without alternative gives the default")
            << QByteArray(R"({"name":null,"status":null,"rating":null})") << true << QByteArray(R"({"name":"","status":"active","rating":0})");
        QTest::addRow("rating given as an integer") << QByteArray(R"({"rating":4})") << true << QByteArray(R"({"rating":4.0})");
        // 123456789012 is far above 2147483647, the largest 32-bit signed value, so the count has
        // to stay 64 bits wide from reading to writing.
        QTest::addRow("downloads beyond 32 bits") << QByteArray(R"({"downloads":123456789012})") << true << QByteArray(R"({"downloads":123456789012})");
        QTest::addRow("screenshots as JSON text") << QByteArray(R"({"screenshots":"[\u0022u1\u0022,\u0022u2\u0022]"})") << true
                                                  << QByteArray(R"({"screenshots":["u1","u2"]})");
        QTest::addRow("screenshots text that is not JSON") << QByteArray(R"({"screenshots":"u1,u2"})") << true << QByteArray(R"({"screenshots":[]})");
        // One element that is not text discards the whole list, "a" included. A list sent as text
        // is forgiven in this way; the same number inside a real array makes the record
        // unreadable, as a later row shows.
        QTest::addRow("tags text holding a number") << QByteArray(R"({"tags":"[\u0022a\u0022,1]"})") << true << QByteArray(R"({"tags":[]})");
        QTest::addRow("tags text holding an object") << QByteArray(R"({"tags":"{\u0022a\u0022:\u0022b\u0022}"})") << true << QByteArray(R"({"tags":[]})");
        QTest::addRow("tags of another kind") << QByteArray(R"({"tags":7})") << true << QByteArray(R"({"tags":[]})");
        // An empty address is kept in the map, so an entry that is present but empty can be told
        // from one that is absent.
        QTest::addRow("downloadUrls object") << QByteArray(R"({"downloadUrls":{"windows":"w","android":""}})") << true
                                             << QByteArray(R"({"downloadUrls":{"windows":"w","android":""}})");
        QTest::addRow("downloadUrls as JSON text") << QByteArray(R"({"downloadUrls":"{\u0022windows\u0022:\u0022w\u0022}"})") << true
                                                   << QByteArray(R"({"downloadUrls":{"windows":"w"}})");
        // As with the lists, bad content inside a text only loses the map, whereas a real object
        // holding a number fails the record.
        QTest::addRow("downloadUrls text with a number value")
            << QByteArray(R"({"downloadUrls":"{\u0022windows\u0022:1}"})") << true << QByteArray(R"({"downloadUrls":null})");
        QTest::addRow("downloadUrls text that is not JSON") << QByteArray(R"({"downloadUrls":"windows=w"})") << true << QByteArray(R"({"downloadUrls":null})");
        QTest::addRow("downloadUrls as an array") << QByteArray(R"({"downloadUrls":["w"]})") << true << QByteArray(R"({"downloadUrls":null})");
        // A date without a time becomes midnight, written without a zone suffix.
        QTest::addRow("date-only release date") << QByteArray(R"({"releaseDate":"2024-03-07"})") << true
                                                << QByteArray(R"({"releaseDate":"2024-03-07T00:00:00.000"})");
        // The zone is kept as received, Z or +08:00, and not converted. Milliseconds are filled up
        // to three digits, so .5 is written as .500.
        QTest::addRow("UTC date-times under snake_case")
            << QByteArray(R"({"created_at":"2024-03-07T08:09:10Z","updated_at":"2024-03-07T08:09:10.5+08:00"})") << true
            << QByteArray(R"({"createdAt":"2024-03-07T08:09:10.000Z","updatedAt":"2024-03-07T08:09:10.500+08:00"})");

        // Unreadable rows have nothing to compare; the test returns before it would parse this
        // value.
        const QByteArray none;
        // Numbers and texts are not converted into each other, even where the text spells a valid
        // number.
        QTest::addRow("unreadable: id as text") << QByteArray(R"({"id":"1","name":"A"})") << false << none;
        // A fraction is refused, not cut down to 1.
        QTest::addRow("unreadable: fractional id") << QByteArray(R"({"id":1.5})") << false << none;
        QTest::addRow("unreadable: downloads as text") << QByteArray(R"({"downloads":"10"})") << false << none;
        QTest::addRow("unreadable: rating as text") << QByteArray(R"({"rating":"4.5"})") << false << none;
        QTest::addRow("unreadable: name as number") << QByteArray(R"({"name":5})") << false << none;
        QTest::addRow("unreadable: boolean as number") << QByteArray(R"({"isFeatured":1})") << false << none;
        // The fallback spelling is held to the same types as the camelCase one.
        QTest::addRow("unreadable: snake_case boolean as text") << QByteArray(R"({"is_online_game":"true"})") << false << none;
        QTest::addRow("unreadable: onlineGameUrl as number") << QByteArray(R"({"onlineGameUrl":5})") << false << none;
        QTest::addRow("unreadable: screenshot array holding a number") << QByteArray(R"({"screenshots":["u1",2]})") << false << none;
        QTest::addRow("unreadable: downloadUrls object holding a number") << QByteArray(R"({"downloadUrls":{"windows":1}})") << false << none;
        // A date that is present but unreadable fails the record, while a missing or null one is
        // replaced by the current time.
        QTest::addRow("unreadable: date that does not parse") << QByteArray(R"({"releaseDate":"yesterday"})") << false << none;
        QTest::addRow("unreadable: date as number") << QByteArray(R"({"createdAt":1700000000})") << false << none;
    }

    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QByteArray, expected);

        const std::optional<Game> game = Game::fromJson(object(json.constData()));
        QCOMPARE(game.has_value(), readable);
        if (!readable) {
            return;
        }
        const QJsonObject written = game->toJson();
        const QJsonObject wanted = object(expected.constData());
        // Walks over the expected keys only, so a row lists just the fields it is about and other
        // written fields are not looked at.
        for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
            // A key that was not written yields an undefined value, which differs from null, so
            // rows expecting null also prove that the key exists. The array in the failure message
            // is there because QJsonDocument prints only arrays and objects.
            QVERIFY2(written.value(it.key()) == it.value(),
                qPrintable(it.key() + u": "_s + QString::fromUtf8(QJsonDocument(QJsonArray { written.value(it.key()) }).toJson(QJsonDocument::Compact))));
        }
    }

    void missingDatesAreTheMomentOfReading()
    {
        // The clock is read on both sides of the parse, since the exact moment cannot be known;
        // the dates must lie between the two readings.
        const QDateTime before = QDateTime::currentDateTime();
        // Covers both ways a date can be missing: release_date is null, the other two are absent.
        const std::optional<Game> game = Game::fromJson(object(R"({"id":1,"name":"A","release_date":null})"));
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(game);
        for (const QDateTime &date : { game->releaseDate, game->createdAt, game->updatedAt }) {
            QVERIFY(date >= before && date <= after);
        }
    }

    void oneUnreadableElementFailsTheList()
    {
        QVERIFY(Game::listFromJson(QJsonArray { QJsonObject { { u"id"_s, 1 } }, QJsonObject { { u"id"_s, 2 } } }));
        // The first element is fine, yet no list is returned: callers get all the games or none,
        // not a shortened list.
        QVERIFY(!Game::listFromJson(QJsonArray { QJsonObject { { u"id"_s, 1 } }, QJsonObject { { u"id"_s, u"2"_s } } }));
        QVERIFY(!Game::listFromJson(QJsonArray { QJsonObject { { u"id"_s, 1 } }, u"not a game"_s }));
    }

    void toJsonWritesTheFieldsInOrderAndReadsBack()
    {
        // Sets every field to a value of its own kind, so that a field lost in writing or reading
        // shows up in the comparisons below.
        const std::optional<Game> game = Game::fromJson(object(R"({"id":7,"name":"星","description":"d","category":"rpg","imageUrl":"i","iconUrl":"c",
            "screenshots":["s"],"rating":4.5,"downloads":9,"size":"1 GB","version":"1.0","developer":"dev","releaseDate":"2024-01-02T03:04:05Z",
            "isFeatured":true,"tags":["t"],"packageName":"p","downloadUrl":"u","downloadUrls":{"windows":"w"},"status":"active",
            "createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05Z","isOnlineGame":true,"onlineGameUrl":"o"})"));
        QVERIFY(game);

        const QByteArray text = game->toJsonText();
        // Order is checked on the text because QJsonObject keeps its keys sorted and would hide
        // it.
        const QStringList order { u"id"_s, u"name"_s, u"description"_s, u"category"_s, u"imageUrl"_s, u"iconUrl"_s, u"screenshots"_s, u"rating"_s,
            u"downloads"_s, u"size"_s, u"version"_s, u"developer"_s, u"releaseDate"_s, u"isFeatured"_s, u"tags"_s, u"packageName"_s, u"downloadUrl"_s,
            u"downloadUrls"_s, u"status"_s, u"createdAt"_s, u"updatedAt"_s, u"isOnlineGame"_s, u"onlineGameUrl"_s };
        qsizetype position = -1;
        for (const QString &key : order) {
            // The quotes and the colon belong to the pattern: without them, downloadUrl would also
            // match inside downloadUrls. A missing key gives -1, which is never above the last
            // position, so the check below catches it as well.
            const qsizetype at = text.indexOf("\"" + key.toUtf8() + "\":");
            QVERIFY2(at > position, qPrintable(key));
            position = at;
        }
        const QJsonDocument reread = QJsonDocument::fromJson(text);
        // Equals the number of keys in the list above, so no further key may be written.
        QCOMPARE(reread.object().size(), 23);
        QCOMPARE(reread.object(), game->toJson());
        // The full round trip: a game rebuilt from its own text equals the original, dates
        // included.
        QCOMPARE(Game::fromJson(reread.object()), game);
    }

    void platformDownloadUrl_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected"); // invalid: none

        // An address is returned although it is empty. That is why there are two questions: this
        // one has a value, yet hasPlatformDownloadUrl() must answer no.
        QTest::addRow("empty windows entry is returned as empty text") << QByteArray(R"({"downloadUrls":{"windows":"","android":"a"}})") << QVariant(u""_s);
        // Once the map holds any entry, it alone decides; downloadUrl is used only when the map is
        // empty or absent, as the next rows show.
        QTest::addRow("map without windows ignores downloadUrl") << QByteArray(R"({"downloadUrls":{"android":"a"},"downloadUrl":"u"})") << QVariant();
        QTest::addRow("empty map falls back to downloadUrl") << QByteArray(R"({"downloadUrls":{},"downloadUrl":"u"})") << QVariant(u"u"_s);
        QTest::addRow("no map, only downloadUrl") << QByteArray(R"({"downloadUrl":"u"})") << QVariant(u"u"_s);
        QTest::addRow("no map and empty downloadUrl") << QByteArray(R"({"downloadUrl":""})") << QVariant();
        QTest::addRow("windows entry wins over downloadUrl") << QByteArray(R"({"downloadUrls":{"windows":"w"},"downloadUrl":"u"})") << QVariant(u"w"_s);
    }

    void platformDownloadUrl()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        const std::optional<Game> game = Game::fromJson(object(json.constData()));
        QVERIFY(game);
        const std::optional<QString> url = game->getPlatformDownloadUrl();
        QCOMPARE(url.has_value(), expected.isValid());
        if (url) {
            QCOMPARE(*url, expected.toString());
        }
        // Stricter than the optional: there must be a value and it must not be empty.
        QCOMPARE(game->hasPlatformDownloadUrl(), expected.isValid() && !expected.toString().isEmpty());
    }

    void supportedPlatforms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");

        // The result has a fixed order that does not follow the JSON, and the two Mac entries are
        // merged into one name.
        QTest::addRow("all platforms in order, macOS once")
            << QByteArray(R"({"downloadUrls":{"linux":"l","macIntel":"i","macApple":"m","windows":"w","ios":"o","android":"a"}})")
            << QStringList { u"Android"_s, u"iOS"_s, u"Windows"_s, u"macOS"_s, u"Linux"_s };
        QTest::addRow("macIntel alone gives macOS") << QByteArray(R"({"downloadUrls":{"macIntel":"i"}})") << QStringList { u"macOS"_s };
        QTest::addRow("empty entries are skipped") << QByteArray(R"({"downloadUrls":{"windows":"","android":"a"}})") << QStringList { u"Android"_s };
        // Differs from the choice of address, where a filled map shuts out downloadUrl. Here a map
        // with only empty entries counts as nothing, and downloadUrl gives the general name.
        QTest::addRow("only empty entries and a downloadUrl")
            << QByteArray(R"({"downloadUrls":{"windows":""},"downloadUrl":"u"})") << QStringList { u"通用平台"_s };
        // A placeholder entry takes the place of an empty list.
        QTest::addRow("nothing at all") << QByteArray(R"({"downloadUrl":""})") << QStringList { u"暂无可用平台"_s };
    }

    void supportedPlatforms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        const std::optional<Game> game = Game::fromJson(object(json.constData()));
        QVERIFY(game);
        QCOMPARE(game->supportedPlatforms(), expected);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("detail");

        // The card shows the short name, the detail page the same name followed by 游戏.
        QTest::addRow("code") << u"action"_s << u"动作"_s << u"动作游戏"_s;
        QTest::addRow("upper-case RPG") << u"RPG"_s << u"RPG"_s << u"RPG游戏"_s;
        QTest::addRow("mixed case") << u"Simulation"_s << u"模拟"_s << u"模拟游戏"_s;
        // Legend has a single label for both places, whether it arrives in English or in Chinese.
        QTest::addRow("legend") << u"legend"_s << u"传奇游戏"_s << u"传奇游戏"_s;
        QTest::addRow("Chinese legend") << u"传奇"_s << u"传奇游戏"_s << u"传奇游戏"_s;
        // Text that matches no category passes through unchanged, without the suffix.
        QTest::addRow("unknown text kept as received") << u"Puzzle Plus"_s << u"Puzzle Plus"_s << u"Puzzle Plus"_s;
        QTest::addRow("empty") << QString() << QString() << QString();
    }

    void labels()
    {
        QFETCH(QString, category);
        QFETCH(QString, card);
        QFETCH(QString, detail);
        QCOMPARE(GameCategory::cardLabel(category), card);
        QCOMPARE(GameCategory::detailLabel(category), detail);
    }

    void categoryCodesAreExact()
    {
        // Adding or removing a category has to be matched here.
        QCOMPARE(GameCategory::all().size(), 11);
        QCOMPARE(GameCategory::fromCode(u"shooter"_s)->icon, u"gps_fixed"_s);
        // Unlike the labels, which accept "Simulation" in mixed case, looking up a code respects
        // case.
        QVERIFY(!GameCategory::fromCode(u"Shooter"_s));
    }
};

QTEST_GUILESS_MAIN(TestGame)
#include "tst_game.moc"
