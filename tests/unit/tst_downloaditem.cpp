/*
 * Checks how one download entry is read from and written as JSON, how stored lists treat
 * unreadable text, and how file names are built and cleaned. Most cases are table driven: Qt Test
 * runs a slot once for each row that the slot of the same name plus _data adds, and QFETCH picks
 * the row's columns by name. The reading cases get their text from entryWith, so a row differs
 * from a valid entry in one key. storedLists works on the preference store and therefore creates a
 * TestEnv first.
 */
#include "downloadfilename.h"
#include "downloaditem.h"
#include "downloadlists.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A complete, valid entry as text with one key's value replaced (or removed with "-").
QByteArray entryWith(const QString &key, const QString &value)
{
    // Values are raw JSON text, so strings bring their own quotes. That lets a row tell the number
    // 0.5 from the text "0.5".
    QList<std::pair<QString, QString>> fields = {
        { u"id"_s, u"\"1700000000000\""_s },
        { u"name"_s, u"\"星穹\""_s },
        { u"size"_s, u"\"1.2 GB\""_s },
        { u"progress"_s, u"0.5"_s },
        { u"speed"_s, u"\"3.4 MB/s\""_s },
        { u"icon"_s, u"\"assets/images/logo.png\""_s },
        { u"status"_s, u"0"_s },
        { u"completedTime"_s, u"null"_s },
        { u"filePath"_s, u"null"_s },
        { u"downloadUrl"_s, u"\"http://h/a.exe\""_s },
        { u"fileName"_s, u"\"a.exe\""_s },
    };
    QStringList parts;
    for (const auto &[k, v] : fields) {
        // A key that matches no field leaves the entry valid, so a misspelt key in a row would
        // test nothing.
        const QString text = k == key ? value : v;
        // A lone minus is not a JSON value, so this marker cannot collide with a value that a row
        // wants to try.
        if (text != u"-"_s) {
            // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside a
            // value would stay as it is.
            parts.append(u"\"%1\":%2"_s.arg(k, text));
        }
    }
    return (u"{"_s + parts.join(u',') + u"}"_s).toUtf8();
}
}

class TestDownloadItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows show two groups of keys. A missing name, size, speed, progress or status refuses
    // the entry, while completedTime, downloadUrl and fileName may be missing. Being optional does
    // not excuse a wrong type: text as completedTime, a number as filePath or an array as fileName
    // is still refused.
    void strictRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("reads");
        QTest::addRow("complete entry") << u"id"_s << u"\"1\""_s << true;
        QTest::addRow("name missing") << u"name"_s << u"-"_s << false;
        QTest::addRow("name a number") << u"name"_s << u"5"_s << false;
        QTest::addRow("id null") << u"id"_s << u"null"_s << false;
        QTest::addRow("size missing") << u"size"_s << u"-"_s << false;
        QTest::addRow("speed missing") << u"speed"_s << u"-"_s << false;
        QTest::addRow("icon null") << u"icon"_s << u"null"_s << false;
        QTest::addRow("progress integer 1") << u"progress"_s << u"1"_s << true;
        QTest::addRow("progress as text") << u"progress"_s << u"\"0.5\""_s << false;
        QTest::addRow("progress missing") << u"progress"_s << u"-"_s << false;
        // The accepted range is tested on both sides of its ends: 3 reads, 4 and -1 do not.
        QTest::addRow("status 3") << u"status"_s << u"3"_s << true;
        QTest::addRow("status 4") << u"status"_s << u"4"_s << false;
        QTest::addRow("status -1") << u"status"_s << u"-1"_s << false;
        // A plain cast would turn 1.5 into the valid status 1, so a fraction has to be refused
        // before any conversion.
        QTest::addRow("status real 1.5") << u"status"_s << u"1.5"_s << false;
        QTest::addRow("status as text") << u"status"_s << u"\"1\""_s << false;
        QTest::addRow("status missing") << u"status"_s << u"-"_s << false;
        QTest::addRow("completedTime missing") << u"completedTime"_s << u"-"_s << true;
        QTest::addRow("completedTime integer") << u"completedTime"_s << u"1700000000123"_s << true;
        QTest::addRow("completedTime text") << u"completedTime"_s << u"\"2024-01-01\""_s << false;
        QTest::addRow("filePath number") << u"filePath"_s << u"7"_s << false;
        QTest::addRow("downloadUrl missing") << u"downloadUrl"_s << u"-"_s << true;
        QTest::addRow("fileName missing") << u"fileName"_s << u"-"_s << true;
        QTest::addRow("fileName array") << u"fileName"_s << u"[]"_s << false;
    }

    void strictRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, reads);
        const QJsonObject object = QJsonDocument::fromJson(entryWith(key, value)).object();
        // Text that fails to parse gives an empty object. Without this check, a malformed row that
        // expects false would pass for the wrong reason.
        QVERIFY(!object.isEmpty());
        QCOMPARE(DownloadItem::fromJson(object).has_value(), reads);
        // One bad element makes the whole list unreadable.
        const QByteArray list = "[" + entryWith(u"id"_s, u"\"other\""_s) + "," + entryWith(key, value) + "]";
        // The first element is valid and has an id of its own, so the result depends on the second
        // element alone.
        QCOMPARE(DownloadLists::parse(list).has_value(), reads);
    }

    void readValues()
    {
        const auto item = DownloadItem::fromJson(QJsonDocument::fromJson(entryWith(u"progress"_s, u"1"_s)).object());
        // QVERIFY leaves the test on failure, so the lines below never dereference an empty
        // optional.
        QVERIFY(item);
        QCOMPARE(item->progress, 1.0);
        // JSON null has to become an unset optional, not an epoch time or an empty string.
        QVERIFY(!item->completedTime);
        QVERIFY(!item->filePath);
        QCOMPARE(item->downloadUrl, std::optional<QString>(u"http://h/a.exe"_s));

        // A key that is absent reads the same as one that is null.
        const auto bare = DownloadItem::fromJson(QJsonDocument::fromJson(entryWith(u"downloadUrl"_s, u"-"_s)).object());
        QVERIFY(bare && !bare->downloadUrl);
    }

    void writtenFormKeepsOrderAndRoundTrips()
    {
        DownloadItem item;
        item.id = u"17"_s;
        item.name = u"Star \"Rail\"\n"_s;
        item.size = u"1.2 GB"_s;
        item.progress = 1.0;
        item.status = DownloadStatus::Completed;
        item.icon = u"assets/images/logo.png"_s;
        // The odd 123 milliseconds would expose rounding to whole seconds, both in the written
        // text and after reading back.
        item.completedTime = QDateTime::fromMSecsSinceEpoch(1700000000123).toLocalTime();
        item.filePath = u"/d/Star_Rail_1.2.exe"_s;

        const QByteArray text = DownloadLists::serialize({ item });
        // Compared byte for byte: the key order, 1.0 with its fraction, the escaped quote and
        // newline, and null for unset optionals instead of leaving them out. QJsonObject sorts its
        // keys, so it cannot give this order by itself.
        QCOMPARE(text,
            QByteArray("[{\"id\":\"17\",\"name\":\"Star \\\"Rail\\\"\\n\",\"size\":\"1.2 GB\",\"progress\":1.0,\"speed\":\"\","
                       "\"icon\":\"assets/images/logo.png\",\"status\":1,\"completedTime\":1700000000123,"
                       "\"filePath\":\"/d/Star_Rail_1.2.exe\",\"downloadUrl\":null,\"fileName\":null}]"));
        const auto back = DownloadLists::parse(text);
        QVERIFY(back);
        QCOMPARE(back->size(), 1);
        QCOMPARE(back->first(), item);
        // QDateTime equality compares the moment and not the time spec, so the comparison above
        // would also accept a UTC value.
        QCOMPARE(back->first().completedTime->timeSpec(), Qt::LocalTime);
        QCOMPARE(DownloadLists::serialize({}), QByteArray("[]"));
        QCOMPARE(item.toJson().size(), 11);

        // Half a surrogate pair (JSON can carry one as "\ud800") survives being written, and a
        // whole pair is written as UTF-8.
        item.name = u"a"_s + QChar(0xD800) + u"b😀"_s;
        // UTF-8 has no form for half a pair, so a plain conversion would replace it. It has to be
        // written as an escape, while the emoji becomes the four bytes F0 9F 98 80.
        const QByteArray halves = DownloadLists::serialize({ item });
        QVERIFY(halves.contains("\"a\\ud800b\xF0\x9F\x98\x80\""));
        QCOMPARE(DownloadLists::parse(halves)->first(), item);
    }

    void storedLists()
    {
        TestEnv env;
        // A key not yet written counts as an empty list, not as a failure.
        QVERIFY(DownloadLists::read(DownloadLists::Paused).has_value());
        QVERIFY(DownloadLists::read(DownloadLists::Paused)->isEmpty());
        // Each text fails at a deeper level: not JSON, not an array, an element that is no object,
        // and an object lacking required keys.
        for (const QString &garbage : { u"not json"_s, u"{}"_s, u"[1]"_s, u"[{\"id\":\"1\"}]"_s }) {
            PreferenceStore::instance()->setString(DownloadLists::Paused, garbage);
            QVERIFY2(!DownloadLists::read(DownloadLists::Paused), qPrintable(garbage));
            // readOrEmpty gives the same answer for an unreadable list and an empty one; code that
            // must tell them apart needs read.
            QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Paused).isEmpty());
        }
        // A value of another type under the key is as unreadable as garbage text.
        PreferenceStore::instance()->setBool(DownloadLists::Paused, true);
        QVERIFY(!DownloadLists::read(DownloadLists::Paused));
    }

    void fileNameForGame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::addRow("capital EXE") << u"Star Rail"_s << u"1.2"_s << u"https://h/setup.EXE"_s << u"Star_Rail_1.2.exe"_s;
        // The address is searched as a whole, query included, and .apk wins over .exe wherever
        // each stands.
        QTest::addRow("apk before exe") << u"G"_s << u"2"_s << u"https://h/a.exe?x=b.apk"_s << u"G_2.apk"_s;
        QTest::addRow("capital APK") << u"G"_s << u"2"_s << u"https://h/A.APK"_s << u"G_2.apk"_s;
        QTest::addRow("archive gets exe") << u"G"_s << u"2"_s << u"https://h/a.zip"_s << u"G_2.exe"_s;
        // An empty version keeps its separator: "A B" gives "A_B_" before the extension.
        QTest::addRow("empty version") << u"A B"_s << QString() << u"https://h/a.deb"_s << u"A_B_.deb"_s;
    }

    void fileNameForGame()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(DownloadFileName::forGame(name, version, url), expected);
    }

    void sanitizedNameStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("parent path") << u"../../etc/passwd"_s << u".._.._etc_passwd"_s;
        // "." and ".." name folders, so they cannot stay as they are, although dots inside a
        // longer name are kept.
        QTest::addRow("only dots") << u".."_s << u"_"_s;
        QTest::addRow("one dot") << u"."_s << u"_"_s;
        QTest::addRow("empty") << QString() << u"_"_s;
        QTest::addRow("slash alone") << u"/"_s << u"_"_s;
        QTest::addRow("reserved characters") << u"a\\b:c*d?e\"f<g>h|i"_s << u"a_b_c_d_e_f_g_h_i"_s;
        QTest::addRow("control characters") << u"a\tb\nc\u0001.exe"_s << u"a_b_c_.exe"_s;
        // Windows reserves CON even when an extension follows, so the whole name gets a prefix.
        QTest::addRow("Windows device name") << u"CON.exe"_s << u"_CON.exe"_s;
        // Windows drops a trailing dot, so the file on disk would otherwise differ from the
        // recorded name.
        QTest::addRow("trailing dot") << u"game."_s << u"game_"_s;
        QTest::addRow("ordinary") << u"星穹铁道_1.2.exe"_s << u"星穹铁道_1.2.exe"_s;
    }

    void sanitizedNameStaysInTheFolder()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(DownloadFileName::sanitize(input), expected);
    }

    void longNameIsShortenedKeepingItsExtension()
    {
        const QString name = DownloadFileName::sanitize(QString(300, u'游') + u".exe"_s);
        // The limit counts UTF-8 bytes, not characters: the input here has 304 characters but 904
        // bytes. In the last case 65 characters and the extension take 199 bytes and one more
        // would make 202, so a new MaxBytes outside 199 to 201 means changing that case too.
        QVERIFY(name.toUtf8().size() <= DownloadFileName::MaxBytes);
        QVERIFY(name.endsWith(u".exe"_s));
        QVERIFY(name.startsWith(u"游游游"_s));
        const QString ascii = DownloadFileName::sanitize(QString(300, u'a'));
        // The limit must be filled exactly, so cutting more than needed also fails.
        QCOMPARE(ascii.size(), DownloadFileName::MaxBytes);
        // The "_" before a device name counts towards the limit.
        const QString device = DownloadFileName::sanitize(u"CON."_s + QString(300, u'a'));
        QVERIFY(device.startsWith(u"_CON."_s));
        QCOMPARE(device.toUtf8().size(), DownloadFileName::MaxBytes);
        // Shortening a huge name takes one pass: 65 three-byte characters and ".exe" fit.
        QCOMPARE(DownloadFileName::sanitize(QString(4'000'000, u'游') + u".exe"_s), QString(65, u'游') + u".exe"_s);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_GUILESS_MAIN(TestDownloadItem)
#include "tst_downloaditem.moc"
