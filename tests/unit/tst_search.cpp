/*
 * Checks the search page's and the search bar's controllers: history, choice of body, categories,
 * size parsing, sorting and voice search. Tests that need games start a Catalogue, a local service
 * fed from a temporary file, and load it into the application's shared GameService before they
 * create the controller. Since searches can finish later, those tests wait with Catalogue::idle()
 * before they look at results. The parsing and sorting tests call static functions and need
 * neither.
 */
#include "appsettings.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "searchbarcontroller.h"
#include "searchpagecontroller.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A local service of its own that serves exactly the games given.
class Catalogue
{
public:
    // The order matters: the file is written and closed before the service that serves it starts,
    // and the API base can be set only once the running service has an address. Create a Catalogue
    // before the first load, or the GameService asks elsewhere.
    explicit Catalogue(const QJsonArray &games)
    {
        QFile file(m_dir.filePath(u"games.json"_s));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(games).toJson());
        file.close();
        LocalService::Options options;
        options.gamesFile = file.fileName().toStdString();
        m_service = std::make_unique<LocalService>(options);
        m_service->start();
        AppSettings::setApiBaseForTesting(QString::fromStdString(m_service->apiBase()));
    }
    // Stops the service while its games file still exists: the members go after this body,
    // m_service first and m_dir, which deletes the directory, last.
    ~Catalogue() { m_service->stop(); }

    static bool load() { return idle(); }
    // Waits until the GameService has stopped loading, running the event loop meanwhile, and
    // returns false on timeout. If there are no games and no load is under way it starts one
    // first, which is why load() can be the same call.
    static bool idle()
    {
        GameService *service = VelarinApp::instance()->gameService();
        if (service->games().isEmpty() && !service->isLoading()) {
            service->startLoadGames();
        }
        return QTest::qWaitFor([service] {
            return !service->isLoading();
        });
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
};

// Sets just the fields that sorting looks at. The release time is noon on the given day.
Game make(qint64 id, double rating, qint64 downloads, const QDate &released, const QString &size)
{
    Game g;
    g.id = id;
    g.rating = rating;
    g.downloads = downloads;
    g.releaseDate = QDateTime(released, QTime(12, 0));
    g.size = size;
    return g;
}

// Reduces a list to its ids in order, so that a whole ordering can be checked in one comparison.
QList<qint64> ids(const QList<Game> &games)
{
    QList<qint64> list;
    for (const Game &g : games) {
        list.append(g.id);
    }
    return list;
}
}

class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // History: the seed titles, newest first, at most ten, no duplicates (exact text).
    void historyRules()
    {
        TestEnv env;
        SearchPageController page;
        QCOMPARE(page.history(), SearchPageController::seedHistory());

        QSignalSpy released(&page, &SearchPageController::focusReleased);
        // Submitting an empty text adds no entry, and the five seeds remain, but the field still
        // gives up the focus.
        page.onSearchSubmitted(QString());
        QCOMPARE(page.history().size(), 5);
        QCOMPARE(released.size(), 1);

        // Five seeds and five new titles fill the history to its limit of ten. The oldest seed is
        // still there, in last place.
        for (int i = 1; i <= 5; ++i) {
            page.onSearchSubmitted(u"新游戏%1"_s.arg(i));
        }
        QCOMPARE(page.history().size(), 10);
        QCOMPARE(page.history().first(), u"新游戏5"_s);
        QCOMPARE(page.history().last(), u"崩坏：星穹铁道"_s);

        // The eleventh title pushes out the oldest entry.
        page.onSearchSubmitted(u"新游戏6"_s);
        QCOMPARE(page.history().size(), 10);
        QVERIFY(!page.history().contains(u"崩坏：星穹铁道"_s));

        const QStringList before = page.history();
        // This title is already in the history. Submitting it again neither adds it nor moves it
        // to the front.
        page.onSearchSubmitted(u"原神"_s);
        QCOMPARE(page.history(), before);
        // Case and spaces count: these are new entries.
        page.onSearchSubmitted(u"原神 "_s);
        QCOMPARE(page.history().first(), u"原神 "_s);

        page.clearHistory();
        QVERIFY(page.history().isEmpty());
        // The history belongs to the controller: a new one begins with the seeds again, even after
        // another was cleared.
        SearchPageController reopened;
        QCOMPARE(reopened.history(), SearchPageController::seedHistory());
    }

    // Typing searches at once, even back to empty; the body follows the field and the results.
    void typingSearchesAndPicksTheBody()
    {
        TestEnv env;
        Catalogue catalogue({ QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"原神"_s }, { u"category"_s, u"rpg"_s } },
            QJsonObject { { u"id"_s, 2 }, { u"name"_s, u"赛车"_s }, { u"category"_s, u"racing"_s } } });
        QVERIFY(Catalogue::load());
        SearchPageController page;
        QCOMPARE(page.body(), SearchPageController::Home);

        // The query reaches the service within the call, while the results may need a load, hence
        // the wait before the body is checked.
        page.onSearchChanged(u"原"_s);
        QCOMPARE(page.service()->searchQuery(), u"原"_s);
        QVERIFY(Catalogue::idle());
        QCOMPARE(page.body(), SearchPageController::Results);
        QCOMPARE(page.countText(), u"找到 1 款游戏"_s);

        page.onSearchChanged(u"没有这个"_s);
        QVERIFY(Catalogue::idle());
        QCOMPARE(page.body(), SearchPageController::NoResults);

        // Going back to empty must show Home at once, so there is no wait here.
        page.onSearchChanged(QString());
        QCOMPARE(page.body(), SearchPageController::Home);
        QCOMPARE(page.service()->searchQuery(), QString());

        // A history entry is typed and submitted.
        page.selectHistoryItem(u"赛车"_s);
        QCOMPARE(page.query(), u"赛车"_s);
        QCOMPARE(page.history().first(), u"赛车"_s);
        QVERIFY(Catalogue::idle());
        QCOMPARE(page.body(), SearchPageController::Results);
    }

    // A hot category fills the field with its name without searching; clearing the field keeps
    // the category chip selected; the filter chip's × removes only the category.
    void hotCategory()
    {
        TestEnv env;
        Catalogue catalogue({ QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"原神"_s }, { u"category"_s, u"rpg"_s } } });
        QVERIFY(Catalogue::load());
        SearchPageController page;
        // The field shows the category's name while the service's query stays empty. If the name
        // were searched for as well, the game, whose title does not contain it, could be filtered
        // out.
        page.chooseCategory(u"rpg"_s);
        QCOMPARE(page.query(), u"角色扮演"_s);
        QCOMPARE(page.selectedCategoryName(), u"角色扮演"_s);
        QCOMPARE(page.service()->searchQuery(), QString());
        QCOMPARE(page.service()->selectedCategory(), u"rpg"_s);
        QVERIFY(Catalogue::idle());
        QCOMPARE(page.body(), SearchPageController::Results);

        QSignalSpy focus(&page, &SearchPageController::focusRequested);
        page.clearSearch();
        QCOMPARE(page.body(), SearchPageController::Home);
        QCOMPARE(page.selectedCategory(), u"rpg"_s);
        QCOMPARE(focus.size(), 1);

        // Clearing kept the category but not the text, so the category is chosen again to refill
        // the field. Removing the filter can then be seen to leave the text alone.
        page.chooseCategory(u"rpg"_s);
        page.removeCategoryFilter();
        QCOMPARE(page.selectedCategory(), QString());
        QCOMPARE(page.query(), u"角色扮演"_s);
        QCOMPARE(page.service()->selectedCategory(), QString());
    }

    // Units are multiples of 1024, in either case, with or without a blank: "700 kb" is 716800
    // bytes. A negative number in the bytes column means that no value at all is expected.
    void sizeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("bytes");
        QTest::addRow("GB with a space") << u"1.5 GB"_s << 1.5 * 1024 * 1024 * 1024;
        QTest::addRow("MB") << u"850MB"_s << 850.0 * 1024 * 1024;
        QTest::addRow("short G") << u"2G"_s << 2.0 * 1024 * 1024 * 1024;
        QTest::addRow("lower-case kb") << u"700 kb"_s << 700.0 * 1024;
        QTest::addRow("MiB") << u"3 MiB"_s << 3.0 * 1024 * 1024;
        QTest::addRow("bare number") << u"512"_s << 512.0;
        // The text has to begin with the number; a character in front of it makes the size
        // unreadable.
        QTest::addRow("unreadable") << u"约1GB"_s << -1.0;
        QTest::addRow("empty") << QString() << -1.0;
        QTest::addRow("two numbers") << u"1.2.3 GB"_s << -1.0;
    }

    void sizeText()
    {
        QFETCH(QString, text);
        QFETCH(double, bytes);
        const std::optional<double> read = SearchPageController::sizeInBytes(text);
        if (bytes < 0) {
            QVERIFY(!read);
        } else {
            QVERIFY(read);
            QCOMPARE(*read, bytes);
        }
    }

    // The expected ids refer to the four games built in sortOrders(). Games 1 and 4 tie on rating
    // and on size, so those two rows also require a stable sort, with 1 ahead of 4.
    void sortOrders_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<qint64>>("order");
        QTest::addRow("推荐 keeps the service's order") << u"推荐"_s << QList<qint64> { 1, 2, 3, 4 };
        QTest::addRow("评分 highest first, ties in order") << u"评分"_s << QList<qint64> { 3, 1, 4, 2 };
        QTest::addRow("下载量 most first") << u"下载量"_s << QList<qint64> { 2, 4, 1, 3 };
        QTest::addRow("最新 newest first") << u"最新"_s << QList<qint64> { 4, 3, 2, 1 };
        QTest::addRow("大小 largest first, unreadable last") << u"大小"_s << QList<qint64> { 3, 1, 4, 2 };
    }

    void sortOrders()
    {
        QFETCH(QString, option);
        QFETCH(QList<qint64>, order);
        // By size, 1.2 GB is 1228.8 MB and so comes before both 900 MB games, whose differing
        // blanks must not matter. Game 2 has no readable size and goes last. By downloads the
        // order is 5000, 1000, 100, 10, that is 2, 4, 1, 3.
        const QList<Game> games { make(1, 4.5, 100, QDate(2020, 1, 1), u"900 MB"_s), make(2, 3.0, 5000, QDate(2021, 1, 1), u"未知"_s),
            make(3, 4.9, 10, QDate(2022, 1, 1), u"1.2 GB"_s), make(4, 4.5, 1000, QDate(2023, 1, 1), u"900MB"_s) };
        QCOMPARE(ids(SearchPageController::sorted(games, option)), order);
    }

    // Choosing an option records it, announces it and reorders the results shown.
    void choosingASortOption()
    {
        TestEnv env;
        Catalogue catalogue({ QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"甲"_s }, { u"rating"_s, 3.0 } },
            QJsonObject { { u"id"_s, 2 }, { u"name"_s, u"乙"_s }, { u"rating"_s, 4.8 } } });
        QVERIFY(Catalogue::load());
        SearchPageController page;
        // Before a choice is made the results keep the service's order, although the second game
        // is rated higher.
        QCOMPARE(ids(page.resultsModel()->games()), (QList<qint64> { 1, 2 }));
        QSignalSpy posted(MessageQueue::instance(), &MessageQueue::posted);
        page.applySorting(u"评分"_s);
        QCOMPARE(page.sortOption(), u"评分"_s);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().at(0).toString(), u"按 评分 排序"_s);
        QCOMPARE(posted.first().at(1).value<QColor>(), QColor(0x6C5CE7));
        // The model is reordered within applySorting(), with no wait and no new load.
        QCOMPARE(ids(page.resultsModel()->games()), (QList<qint64> { 2, 1 }));
    }

    // The search bar's voice search: a fixed title after two seconds, unless cancelled first.
    void voiceSearch()
    {
        TestEnv env;
        Catalogue catalogue({ QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"王者荣耀"_s } } });
        QVERIFY(Catalogue::load());
        SearchBarController bar;
        // The icon depends on focus and text: none at rest, the microphone when focused and empty,
        // and the clear icon as soon as there is text.
        QCOMPARE(bar.trailingIcon(), QString());
        bar.setFocused(true);
        QCOMPARE(bar.trailingIcon(), u"mic"_s);

        bar.showVoiceSearchDialog();
        QVERIFY(bar.voiceDialogOpen());
        // The limit of 4000 ms leaves room beyond the two-second delay. The dialog must have
        // closed and the query must have reached the service by the time the text appears.
        QTRY_COMPARE_WITH_TIMEOUT(bar.text(), u"王者荣耀"_s, 4000);
        QVERIFY(!bar.voiceDialogOpen());
        QCOMPARE(VelarinApp::instance()->gameService()->searchQuery(), u"王者荣耀"_s);
        QCOMPARE(bar.trailingIcon(), u"clear"_s);

        QSignalSpy released(&bar, &SearchBarController::focusReleased);
        bar.clearSearch();
        QCOMPARE(bar.text(), QString());
        QCOMPARE(released.size(), 1);
        QCOMPARE(VelarinApp::instance()->gameService()->searchQuery(), QString());

        // The second round closes the dialog before the delay is over.
        bar.showVoiceSearchDialog();
        bar.closeVoiceSearchDialog();
        QSignalSpy typed(&bar, &SearchBarController::textChanged);
        // Waits 500 ms past the moment at which the title would have been filled in. wait()
        // returns false when no textChanged arrived, and that is the wanted outcome here.
        QVERIFY(!typed.wait(SearchBarController::VoiceDelayMs + 500));
        QCOMPARE(bar.text(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
