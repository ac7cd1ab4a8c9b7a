/*
 * Covers the stored list of favourite ids and the page controller that turns those ids into games.
 * The controller reads the list from the preference store and asks a lookup coroutine for each id;
 * the tests swap in a small fixed catalogue, so results do not depend on a server. Stored list and
 * shown games are compared separately, because they may differ: an unknown id stays stored but is
 * not shown, and sorting changes only what is shown. Undo runs through the action of the current
 * message in the message queue.
 */
#include "diagnostics.h"
#include "favorites.h"
#include "favoritespagecontroller.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// Sets just the fields that the lookup, the sort orders and the messages depend on; the rest keep
// the defaults of Game.
Game game(qint64 id, const QString &name, double rating = 0, qint64 downloads = 0)
{
    Game g;
    g.id = id;
    g.name = name;
    g.rating = rating;
    g.downloads = downloads;
    return g;
}

// A catalogue of four games; other ids are unknown.
QCoro::Task<std::optional<Game>> lookUp(qint64 id)
{
    // Rating and downloads rank the games differently: 4.9 puts game 3 first, 900 puts game 2
    // first. A sort by the wrong field therefore cannot pass.
    static const QList<Game> catalogue { game(1, u"a"_s, 4.5, 10), game(2, u"B"_s, 3.0, 900), game(3, u"中"_s, 4.9, 50), game(4, u"Ab"_s, 1.0, 5) };
    for (const Game &g : catalogue) {
        if (g.id == id) {
            co_return g;
        }
    }
    co_return std::nullopt;
}

// The same catalogue, answering only once `open` is set.
QCoro::Task<std::optional<Game>> gatedLookUp(std::shared_ptr<bool> open, qint64 id)
{
    // Each sleep hands control back to the event loop, so the test can go on and change the list
    // while the load hangs here. The flag is shared by pointer, so it lives as long as a waiting
    // lookup holds it.
    while (!*open) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    co_return co_await lookUp(id);
}

QList<qint64> ids(const QList<Game> &games)
{
    QList<qint64> result;
    for (const Game &g : games) {
        result.append(g.id);
    }
    return result;
}

// Starts a load and spins the event loop until its task has finished, so callers can check the
// games straight afterwards.
void load(FavoritesPageController &controller)
{
    bool done = false;
    controller.loadFavoritesTask().then([&done] {
        done = true;
    });
    // QVERIFY returns from this helper only; after a timeout the calling test is marked as failed
    // but carries on.
    QVERIFY(QTest::qWaitFor([&done] {
        return done;
    }));
}
}

class FavoritesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listRules()
    {
        TestEnv env;
        QVERIFY(Favorites::ids().isEmpty());
        // The result tells whether the id was newly stored.
        QVERIFY(Favorites::add(42));
        QVERIFY(Favorites::add(7));
        // Adding again writes nothing: the detail page never duplicates an id.
        QVERIFY(!Favorites::add(42));
        QCOMPARE(Favorites::ids(), QStringList({ u"42"_s, u"7"_s }));

        // The favourites page's undo appends at the end, duplicate or not.
        Favorites::append(7);
        QCOMPARE(Favorites::ids(), QStringList({ u"42"_s, u"7"_s, u"7"_s }));
        // Removing takes only the first equal element.
        Favorites::remove(7);
        QCOMPARE(Favorites::ids(), QStringList({ u"42"_s, u"7"_s }));
        // Removing an id that is not in the list is harmless and leaves the order as it was.
        Favorites::remove(999);
        QCOMPARE(Favorites::ids(), QStringList({ u"42"_s, u"7"_s }));
        QVERIFY(Favorites::contains(42));
        // Ids are compared whole: 4 must not be found inside "42".
        QVERIFY(!Favorites::contains(4));

        // The list survives a restart in the order it was built.
        TestEnv::reopenStore();
        QCOMPARE(Favorites::ids(), QStringList({ u"42"_s, u"7"_s }));

        Favorites::clear();
        // Clearing deletes the key itself and does not store an empty list.
        QVERIFY(!PreferenceStore::instance()->contains(Favorites::Key));
        QVERIFY(Favorites::ids().isEmpty());
    }

    void storedValueOfAnotherTypeCountsAsEmpty()
    {
        TestEnv env;
        // The text looks like a list but is stored as a string. It reads as no favourites, and the
        // next add replaces it with a real list holding only the new id.
        PreferenceStore::instance()->setString(Favorites::Key, u"[1,2]"_s);
        QVERIFY(Favorites::ids().isEmpty());
        QVERIFY(Favorites::add(3));
        QCOMPARE(Favorites::ids(), QStringList({ u"3"_s }));
    }

    void loadSkipsWhatCannotBeRead()
    {
        TestEnv env;
        // Two ids the catalogue knows, one text that is no number, and one number it does not
        // know. Only "abc" may produce a log line; 999 is skipped silently.
        PreferenceStore::instance()->setStringList(Favorites::Key, { u"2"_s, u"abc"_s, u"999"_s, u"1"_s });
        FavoritesPageController controller;
        controller.setGameLookupForTesting(lookUp);
        Diagnostics::startCapture();
        load(controller);
        const QStringList lines = Diagnostics::stopCapture();
        // Games follow the stored order, 2 before 1, not the order of the catalogue.
        QCOMPARE(ids(controller.games()), (QList<qint64> { 2, 1 }));
        QCOMPARE(controller.countText(), u"共 2 款收藏的游戏"_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"解析游戏ID失败: "_s), qPrintable(lines.first()));
        // The unknown id stays stored: the server may know it again later.
        QCOMPARE(Favorites::ids().size(), 4);
    }

    void removeThenUndoPutsTheGameLast()
    {
        TestEnv env;
        PreferenceStore::instance()->setStringList(Favorites::Key, { u"1"_s, u"2"_s, u"3"_s });
        FavoritesPageController controller;
        controller.setGameLookupForTesting(lookUp);
        load(controller);

        controller.removeFavorite(1);
        QCOMPARE(ids(controller.games()), (QList<qint64> { 2, 3 }));
        QCOMPARE(Favorites::ids(), QStringList({ u"2"_s, u"3"_s }));
        // U+2068 and U+2069 isolate the game's name, so a name written right to left cannot
        // reorder the text around it.
        QCOMPARE(MessageQueue::instance()->text(), u"已取消收藏 \u2068a\u2069"_s);
        QCOMPARE(MessageQueue::instance()->color(), QColor(u"#FF6B6B"_s));
        QCOMPARE(MessageQueue::instance()->actionText(), u"撤销"_s);

        // Undo appends: the game was first in the list and comes back as the last.
        MessageQueue::instance()->triggerAction();
        QCOMPARE(ids(controller.games()), (QList<qint64> { 2, 3, 1 }));
        QCOMPARE(Favorites::ids(), QStringList({ u"2"_s, u"3"_s, u"1"_s }));
    }

    // The section is shown again (a load starts) and the user removes a game, or undoes a
    // removal, before the lookups have answered: the load read the stored list before the
    // change and must not decide what the grid shows.
    void changeDuringALoadSurvivesIt_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addRow("removed game stays away") << false << QList<qint64> { 2, 3 };
        QTest::addRow("undone removal stays") << true << QList<qint64> { 2, 3, 1 };
    }

    void changeDuringALoadSurvivesIt()
    {
        QFETCH(bool, undo);
        QFETCH(QList<qint64>, expected);
        TestEnv env;
        PreferenceStore::instance()->setStringList(Favorites::Key, { u"1"_s, u"2"_s, u"3"_s });
        FavoritesPageController controller;
        controller.setGameLookupForTesting(lookUp);
        load(controller);
        // For the undo row the removal must come before the load, so that the load reads 2, 3 and
        // the undo then changes the list behind its back.
        if (undo) {
            controller.removeFavorite(1);
        }

        // Lookups that wait until the test lets them answer.
        auto open = std::make_shared<bool>(false);
        controller.setGameLookupForTesting([open](qint64 id) {
            return gatedLookUp(open, id);
        });
        // Starts the load without waiting for it; with the gate closed, its lookups stay pending.
        controller.loadFavorites();
        if (undo) {
            MessageQueue::instance()->triggerAction();
        } else {
            controller.removeFavorite(1);
        }
        // The change shows at once, while the load is still waiting.
        QCOMPARE(ids(controller.games()), expected);

        // Attached after the change, so the one signal awaited below comes from the load
        // finishing.
        QSignalSpy changed(&controller, &FavoritesPageController::gamesChanged);
        *open = true;
        QTRY_COMPARE(changed.count(), 1);
        // Had the load used the list it read at its start, the grid would show 1, 2, 3 after the
        // removal, or 2, 3 after the undo.
        QCOMPARE(ids(controller.games()), expected);
        QCOMPARE(Favorites::ids().size(), expected.size());
    }

    void clearRemovesTheKey()
    {
        TestEnv env;
        PreferenceStore::instance()->setStringList(Favorites::Key, { u"1"_s, u"2"_s });
        FavoritesPageController controller;
        controller.setGameLookupForTesting(lookUp);
        load(controller);
        controller.clearFavorites();
        QCOMPARE(controller.count(), 0);
        QVERIFY(!PreferenceStore::instance()->contains(Favorites::Key));
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"已清空所有收藏"_s });
        // A fresh load must not bring the cleared games back.
        load(controller);
        QCOMPARE(controller.count(), 0);
    }

    void sortOrders_data()
    {
        // By UTF-16 code units capitals come before small letters and both before 中, so the names
        // run Ab, B, a, 中, which is 4, 2, 1, 3.
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<qint64>>("expected");
        // Stored order 1, 2, 3, 4: names a, B, 中, Ab.
        QTest::addRow("name in UTF-16 order") << int(FavoritesPageController::ByName) << QList<qint64> { 4, 2, 1, 3 };
        QTest::addRow("rating, highest first") << int(FavoritesPageController::ByRating) << QList<qint64> { 3, 1, 2, 4 };
        QTest::addRow("downloads, most first") << int(FavoritesPageController::ByDownloads) << QList<qint64> { 2, 3, 1, 4 };
        // No time is stored with an id; the position in the list stands for it, and the last id is
        // the newest.
        QTest::addRow("favourite time, newest first") << int(FavoritesPageController::ByFavoriteTime) << QList<qint64> { 4, 3, 2, 1 };
    }

    void sortOrders()
    {
        QFETCH(int, order);
        QFETCH(QList<qint64>, expected);
        TestEnv env;
        PreferenceStore::instance()->setStringList(Favorites::Key, { u"1"_s, u"2"_s, u"3"_s, u"4"_s });
        FavoritesPageController controller;
        controller.setGameLookupForTesting(lookUp);
        load(controller);
        // Start from another order, as after an earlier sort.
        controller.sortBy(FavoritesPageController::ByRating);
        // The result must not depend on the order now shown. After the rating sort the grid holds
        // 3, 1, 2, 4; simply reversing that for favourite time would give 4, 2, 1, 3 instead of 4,
        // 3, 2, 1.
        controller.sortBy(FavoritesPageController::SortOrder(order));
        QCOMPARE(ids(controller.games()), expected);
        // Sorting never touches the stored list; the next load restores it.
        QCOMPARE(Favorites::ids(), QStringList({ u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
        load(controller);
        QCOMPARE(ids(controller.games()), (QList<qint64> { 1, 2, 3, 4 }));
    }
};

// Provides the application object whose event loop the sleeping lookups and the waits rely on,
// without needing a display.
QTEST_GUILESS_MAIN(FavoritesTest)
#include "tst_favorites.moc"
