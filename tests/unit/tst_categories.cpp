/*
 * Tests the categories page controller against a local service that serves a small game list
 * written for each test. Catalogue writes the list to a file, starts the service on it and sets
 * the API address; load() then makes the process-wide game service fetch it, and the page's
 * counts, title and model are compared. Filtering runs asynchronously, so the tests wait with
 * idle() before they look at a filtered list. countsFor() is tested on plain values, with no
 * service at all.
 */
#include "appsettings.h"
#include "categoriespagecontroller.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "localservice.h"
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
    // The file is closed before the service starts, so that its content is on disk when it is
    // read.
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
    // The API address stays set here; TestEnv clears it when it goes, so a Catalogue has to be
    // declared after the TestEnv.
    ~Catalogue() { m_service->stop(); }

    // True means only that loading ended within qWaitFor's default time, not that it succeeded.
    // The wait relies on isLoading() being true as soon as startLoadGames() returns, since a false
    // value ends it at once.
    static bool load()
    {
        GameService *service = VelarinApp::instance()->gameService();
        service->startLoadGames();
        return QTest::qWaitFor([service] {
            return !service->isLoading();
        });
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
};

QJsonObject game(int id, const QString &category)
{
    return { { u"id"_s, id }, { u"name"_s, u"游戏%1"_s.arg(id) }, { u"category"_s, category } };
}

// Waits for the page's service to finish a filter request; call it straight after toggle() and
// before reading the panel.
bool idle(const CategoriesPageController &page)
{
    return QTest::qWaitFor([&page] {
        return !page.service()->isLoading();
    });
}
}

class TestCategories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sidebar counts compare the category text with the code exactly, letter case included.
    void countsAreCaseSensitive()
    {
        QList<Game> games;
        for (const QString &category : { u"action"_s, u"Action"_s, u"action"_s, u"rpg"_s, u"RPG"_s, u"moba"_s, u""_s }) {
            Game g;
            g.category = category;
            games.append(g);
        }
        const QList<int> counts = CategoriesPageController::countsFor(games);
        QCOMPARE(counts.size(), 11);
        QCOMPARE(counts.at(0), 2); // action
        QCOMPARE(counts.at(7), 1); // rpg
        int total = 0;
        for (int c : counts) {
            total += c;
        }
        // Two "action" and one "rpg" make 3. The other four games, "Action", "RPG", "moba" and the
        // one without a category, are counted nowhere.
        QCOMPARE(total, 3);
    }

    // Selecting a category filters through the service; selecting it again shows every game
    // and clears the service's filter.
    void toggleSelectsAndClears()
    {
        // Locals go in reverse order: the page first, then the service, and the environment last.
        TestEnv env;
        Catalogue catalogue({ game(1, u"action"_s), game(2, u"rpg"_s), game(3, u"Action"_s) });
        // Built before the games are loaded, so the checks below also show that the page follows a
        // load that ends later.
        CategoriesPageController page;
        QVERIFY(Catalogue::load());
        // Game 3 has "Action", so it is missing from this count but included in the total of 3
        // below.
        QCOMPARE(page.counts().at(0), 1);
        QCOMPARE(page.panelTitle(), u"全部游戏"_s);
        QCOMPARE(page.countText(), u"3 款精选游戏"_s);

        page.toggle(u"rpg"_s);
        QCOMPARE(page.selectedCategory(), u"rpg"_s);
        QCOMPARE(page.panelTitle(), u"角色扮演"_s);
        QVERIFY(idle(page));
        QCOMPARE(page.panelModel()->count(), 1);
        QCOMPARE(page.panelModel()->games().first().id, 2);
        QCOMPARE(page.service()->selectedCategory(), u"rpg"_s);

        // No wait here: the selection, the service's filter and the count text have to be back as
        // soon as toggle() returns.
        page.toggle(u"rpg"_s);
        QCOMPARE(page.selectedCategory(), QString());
        QCOMPARE(page.service()->selectedCategory(), QString());
        QCOMPARE(page.countText(), u"3 款精选游戏"_s);

        page.toggle(u"action"_s);
        QVERIFY(idle(page));
        // Choosing another category while one is selected switches to it; only choosing the same
        // one again clears.
        page.toggle(u"puzzle"_s);
        QCOMPARE(page.selectedCategory(), u"puzzle"_s);
        QVERIFY(idle(page));
        // An empty category: the empty state with "0 款精选游戏".
        QVERIFY(page.panelEmpty());
        QCOMPARE(page.countText(), u"0 款精选游戏"_s);

        page.showAll();
        QCOMPARE(page.selectedCategory(), QString());
        QCOMPARE(page.service()->selectedCategory(), QString());
        QCOMPARE(page.panelModel()->count(), 3);
    }

    // A page built again after it left the view starts with nothing selected and shows every
    // game, even though the service still holds the earlier filter.
    void newPageShowsAllDespiteServiceFilter()
    {
        TestEnv env;
        Catalogue catalogue({ game(1, u"action"_s), game(2, u"rpg"_s) });
        QVERIFY(Catalogue::load());
        {
            CategoriesPageController first;
            first.toggle(u"rpg"_s);
            QVERIFY(idle(first));
        }
        // The first page is gone by now, but the service belongs to the application object and
        // still holds "rpg".
        CategoriesPageController again;
        QCOMPARE(again.service()->selectedCategory(), u"rpg"_s);
        QCOMPARE(again.selectedCategory(), QString());
        QCOMPARE(again.panelModel()->count(), 2);
    }

    // With no games the counts keep all 11 entries, each 0, and the panel shows its empty state
    // under the title for all games.
    void emptyCatalogue()
    {
        TestEnv env;
        Catalogue catalogue({});
        CategoriesPageController page;
        QVERIFY(Catalogue::load());
        QCOMPARE(page.panelTitle(), u"全部游戏"_s);
        QVERIFY(page.panelEmpty());
        QCOMPARE(page.counts(), QList<int>(11, 0));
    }
};

// The controller needs an event loop for its requests and for qWaitFor, but no window, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
