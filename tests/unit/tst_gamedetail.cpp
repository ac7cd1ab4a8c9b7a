/*
 * Tests the controller of the game detail page. The formatting helpers, the category names and the
 * search for similar games are static functions, called with plain values and without a page
 * object. Tests that hand a game or an id to a page create a TestEnv first and then read the
 * properties the page derives from it. The one test that talks to the service starts it before
 * setting the id and then polls, because the game arrives through the event loop.
 */
#include "gamedetailcontroller.h"
#include "navigation.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace
{
// The fallback name comes from the id, for example 游戏7 for id 7, so games stay distinguishable
// when a test does not care about names.
Game make(qint64 id, const QString &category, const QString &name = {})
{
    Game g;
    g.id = id;
    g.name = name.isEmpty() ? u"游戏%1"_s.arg(id) : name;
    g.category = category;
    return g;
}
}

class TestGameDetail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The detail page's format has 亿 from 100000000 on; the home page's differs.
    void downloadCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << qint64(0) << u"0"_s;
        QTest::addRow("9999") << qint64(9999) << u"9999"_s;
        QTest::addRow("10000") << qint64(10000) << u"1.0万"_s;
        QTest::addRow("123456") << qint64(123456) << u"12.3万"_s;
        // 99999999 / 10000 = 9999.9999, which rounds to 10000.0 at one decimal. The unit is chosen
        // from the count before rounding, so it stays 万 rather than becoming 1.0亿.
        QTest::addRow("99999999") << qint64(99999999) << u"10000.0万"_s;
        QTest::addRow("100000000") << qint64(100000000) << u"1.0亿"_s;
    }

    void downloadCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(GameDetailController::formatDownloads(count), text);
    }

    void releaseDate()
    {
        QCOMPARE(GameDetailController::formatDate(QDateTime(QDate(2024, 1, 5), QTime(23, 30))), u"2024-01-05"_s);
        // The calendar parts as stored: a UTC late evening is not moved to the next day.
        QCOMPARE(GameDetailController::formatDate(QDateTime(QDate(2024, 7, 3), QTime(23, 59), QTimeZone::utc())), u"2024-07-03"_s);
    }

    void categoryName_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addRow("rpg upper case") << u"RPG"_s << u"RPG游戏"_s;
        QTest::addRow("action") << u"action"_s << u"动作游戏"_s;
        QTest::addRow("Legend") << u"Legend"_s << u"传奇游戏"_s;
        QTest::addRow("传奇") << u"传奇"_s << u"传奇游戏"_s;
        // The rows above show codes matching in either case; a category that is not recognised
        // comes back untouched rather than lower-cased.
        QTest::addRow("unlisted keeps its case") << u"MOBA"_s << u"MOBA"_s;
        QTest::addRow("empty") << QString() << QString();
    }

    void categoryName()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QCOMPARE(GameDetailController::categoryDisplayName(category), name);
    }

    // The button grows in past 200 and goes at exactly 200.
    void scrollRule()
    {
        GameDetailController page;
        QSignalSpy changed(&page, &GameDetailController::headerTargetChanged);
        page.onScrolled(0);
        QCOMPARE(page.headerTarget(), 0.0);
        page.onScrolled(200);
        QCOMPARE(page.headerTarget(), 0.0);
        page.onScrolled(201);
        QCOMPARE(page.headerTarget(), 1.0);
        page.onScrolled(500);
        QCOMPARE(page.headerTarget(), 1.0);
        page.onScrolled(200);
        QCOMPARE(page.headerTarget(), 0.0);
        // Just 201 and the last 200 change the target, so five calls give two signals. Setting the
        // target it already has emits nothing.
        QCOMPARE(changed.size(), 2);
    }

    // Up to five other games of the same category (letter case ignored), the game itself left
    // out; none gives the five fixed titles, which open nothing.
    void similarGames()
    {
        const Game shown = make(1, u"rpg"_s);
        QList<Game> catalogue { shown, make(2, u"RPG"_s), make(3, u"action"_s) };
        for (int id = 4; id <= 9; ++id) {
            catalogue.append(make(id, u"rpg"_s));
        }
        const QList<Game> similar = GameDetailController::similarGames(shown, catalogue);
        QList<qint64> ids;
        for (const Game &g : similar) {
            ids.append(g.id);
        }
        // Seven other games match: 2 and 4 to 9. The first five in catalogue order are kept; 1 is
        // the shown game and 3 is an action game.
        QCOMPARE(ids, (QList<qint64> { 2, 4, 5, 6, 7 }));
        QVERIFY(GameDetailController::similarGames(make(3, u"action"_s), catalogue).isEmpty());
        // Two games without a category do not count as similar, although their empty categories
        // are equal.
        QVERIFY(GameDetailController::similarGames(make(10, QString()), { make(11, QString()) }).isEmpty());

        TestEnv env;
        GameDetailController page;
        page.setGame(make(3, u"action"_s));
        const QVariantList items = page.similarItems();
        QCOMPARE(items.size(), 5);
        QCOMPARE(items.first().toMap().value(u"title"_s).toString(), u"和平精英"_s);
        QCOMPARE(items.last().toMap().value(u"title"_s).toString(), u"荒野行动"_s);
        QCOMPARE(items.first().toMap().value(u"ratingText"_s).toString(), u"4.5"_s);
        QVERIFY(items.first().toMap().value(u"game"_s).isNull());
    }

    void mainButtonState_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QVariantMap>("downloadUrls");
        QTest::addColumn<QString>("label");
        QTest::addRow("online first") << true << u"https://x/a.exe"_s << QVariantMap {} << u"立即试玩"_s;
        QTest::addRow("one URL for all") << false << u"https://x/a.exe"_s << QVariantMap {} << u"立即下载"_s;
        QTest::addRow("map without windows") << false << u"https://x/a.exe"_s << QVariantMap { { u"android"_s, u"https://x/a.apk"_s } } << u"暂不支持本平台"_s;
        QTest::addRow("nothing") << false << QString() << QVariantMap {} << u"暂不支持本平台"_s;
    }

    void mainButtonState()
    {
        QFETCH(bool, online);
        QFETCH(QString, downloadUrl);
        QFETCH(QVariantMap, downloadUrls);
        QFETCH(QString, label);
        Game g = make(1, u"rpg"_s);
        g.isOnlineGame = online;
        g.downloadUrl = downloadUrl;
        // The map stays unset when the row has none, which is a different case from a map without
        // windows: the first lets downloadUrl serve any platform, the second rules it out for this
        // one.
        if (!downloadUrls.isEmpty()) {
            QMap<QString, QString> map;
            for (auto it = downloadUrls.cbegin(); it != downloadUrls.cend(); ++it) {
                map.insert(it.key(), it.value().toString());
            }
            g.downloadUrls = map;
        }
        TestEnv env;
        GameDetailController page;
        page.setGame(g);
        QCOMPARE(page.mainActionLabel(), label);
    }

    // Opened with only an id, the page takes the game from the loaded catalogue or the service.
    void openedByIdAsksTheService()
    {
        TestEnv env;
        env.startService();
        GameDetailController page;
        page.setGameId(1);
        // The game may not be there yet when setGameId() returns, so this polls while the event
        // loop runs.
        QTRY_VERIFY(page.hasGame());
        QCOMPARE(page.game().id, 1);
        QVERIFY(!page.game().name.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGameDetail)
#include "tst_gamedetail.moc"
