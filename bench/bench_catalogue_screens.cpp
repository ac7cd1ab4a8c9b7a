// The catalogue screens with a large catalogue: the time to build the home page and the
// categories page (creation to the first frame that shows them), and a scroll through the whole
// categories grid counting frames that take longer than 16 ms, with the resident memory before
// and after the scroll and the most cards alive at once. Each figure for 10,000 games is printed
// next to the same figure for 100 games, measured in the same run. The scroll's baseline is a
// plain GridView of rectangles of the card's size in the same window, scrolled the same way; with
// 100 games the cards are also scrolled with one kind of thing taken off each (texts, the picture,
// clipping, translucent items), so that the saving shows what that thing costs per frame.
//
// Run under a display with the default backend, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_catalogue_screens [runs] [scroll seconds]
// A scroll that has not reached the end of the grid when the time is up (600 s unless given)
// is reported with how far it got.
#include "appsettings.h"
#include "benchsupport.h"
#include "gameservice.h"
#include "localservice.h"
#include "navigation.h"
#include "startup.h"
#include "velarinapp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
bool waitForFrame(QQuickWindow *window)
{
    bool swapped = false;
    const QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] {
        swapped = true;
    });
    window->update();
    const bool ok = QTest::qWaitFor(
        [&swapped] {
            return swapped;
        },
        10000);
    QObject::disconnect(c);
    return ok;
}

// Creation of the page as the main frame's section (1302 x 952 at 1600 x 1000) up to the
// first frame that shows it.
double buildMs(QQmlEngine &engine, QQuickWindow *window, const QString &page, QQuickItem **keep = nullptr)
{
    QQmlComponent component(&engine, Navigation::instance()->pageUrl(page));
    waitForFrame(window);
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.beginCreate(engine.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    item->setParentItem(window->contentItem());
    item->setZ(1000);
    item->setSize(QSizeF(1302, 952));
    component.completeCreate();
    waitForFrame(window);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (keep) {
        *keep = item;
    } else {
        delete item;
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Scroll
{
    std::vector<double> frames;
    int mostItems = 0;
    double percent = 0;
    bool done = false;
    // The process's CPU time over the scroll, all threads (the software rasteriser's included):
    // unlike the frame times, it hardly moves when other programs load the machine.
    double cpuMs = 0;
};

// One step of 48 pixels per frame from the top of the view to its end, each frame timed from the
// swap before it. Past the time limit the figures stand for the part scrolled so far.
Scroll scrollThrough(QQuickWindow *window, QQuickItem *view, int seconds)
{
    view->setProperty("contentY", 0);
    waitForFrame(window);
    const double end = view->property("contentHeight").toDouble() - view->height();
    // Shared with the handler: a swap queued before the disconnect may still arrive after it.
    auto scroll = std::make_shared<Scroll>();
    auto clock = std::make_shared<QElapsedTimer>();
    auto last = std::make_shared<double>(-1);
    auto y = std::make_shared<double>(0);
    const QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, view, [=] {
        if (scroll->done) {
            return;
        }
        const double now = clock->nsecsElapsed() / 1e6;
        if (*last >= 0) {
            scroll->frames.push_back(now - *last);
        }
        *last = now;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        scroll->mostItems = std::max(scroll->mostItems, int(content->childItems().size()));
        if (*y >= end) {
            scroll->done = true;
            return;
        }
        *y = std::min(end, *y + 48);
        view->setProperty("contentY", *y);
    });
    timespec cpuBefore {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuBefore);
    clock->start();
    window->update();
    static_cast<void>(QTest::qWaitFor(
        [scroll] {
            return scroll->done;
        },
        seconds * 1000));
    QObject::disconnect(c);
    timespec cpuAfter {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAfter);
    scroll->cpuMs = (cpuAfter.tv_sec - cpuBefore.tv_sec) * 1e3 + (cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e6;
    scroll->done = true;
    scroll->percent = end > 0 ? 100.0 * *y / end : 100.0;
    return *scroll;
}

long slowFrames(const std::vector<double> &frames)
{
    return std::count_if(frames.begin(), frames.end(), [](double ms) {
        return ms > 16.0;
    });
}

void printRow(const char *name, const Scroll &scroll)
{
    std::printf("ROW %s %zu %ld %.1f %.1f %.1f\n", name, scroll.frames.size(), slowFrames(scroll.frames), median(scroll.frames), scroll.percent,
        scroll.frames.empty() ? 0.0 : scroll.cpuMs / double(scroll.frames.size()));
}

// The baseline: a plain GridView of as many rectangles of the card's size as there are games, in
// the categories grid's place and with its cells, over an opaque page of the same size.
Scroll scrollPlainGrid(QQmlEngine &engine, QQuickWindow *window, QQuickItem *like, int count, int seconds)
{
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import Lumora
Rectangle {
    property alias view: view
    color: AppPalette.background
    GridView {
        id: view
        clip: true
        cacheBuffer: 0
        reuseItems: true
        delegate: Item {
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            Rectangle {
                width: parent.width - 20
                height: parent.height - 20
                radius: 12
                color: AppPalette.surface
            }
        }
    }
}
)",
        QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    page->setParentItem(window->contentItem());
    page->setZ(1001);
    page->setSize(QSizeF(1302, 952));
    auto *view = page->property("view").value<QQuickItem *>();
    view->setPosition(like->mapToItem(window->contentItem(), QPointF(0, 0)));
    view->setSize(like->size());
    view->setProperty("cellWidth", like->property("cellWidth"));
    view->setProperty("cellHeight", like->property("cellHeight"));
    view->setProperty("model", count);
    return scrollThrough(window, view, seconds);
}

// The categories grid with its cells replaced by bare cards, each passed through `strip` (the
// body of a function of `item`, run on every item of the card) to take one kind of thing away.
Scroll scrollCards(QQmlEngine &engine, QQuickWindow *window, QQuickItem *grid, const char *strip, int seconds)
{
    auto *component = new QQmlComponent(&engine, grid);
    component->setData(QByteArrayLiteral(R"(import QtQuick
import Lumora
Item {
    id: cell
    required property var game
    width: GridView.view.cellWidth
    height: GridView.view.cellHeight
    function strip(item) {
        )") + strip
            + R"(
        for (let i = 0; i < item.children.length; ++i)
            cell.strip(item.children[i]);
    }
    GameCard {
        id: card
        width: parent.width - 20
        height: parent.height - 20
        game: cell.game
        Component.onCompleted: cell.strip(card)
    }
}
)",
        QUrl());
    if (component->isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
        return {};
    }
    grid->setProperty("delegate", QVariant::fromValue(component));
    return scrollThrough(window, grid, seconds);
}

int runChild(int count, int runs, int scrollSeconds, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();
    QTemporaryDir dir;
    qputenv("LUMORA_STATE_DIR", dir.filePath(u"state"_s).toUtf8());
    qputenv("LUMORA_DOWNLOADS_DIR", dir.filePath(u"downloads"_s).toUtf8());
    LocalService::Options options;
    options.gamesFile = BenchSupport::writeCatalogue(dir.path(), count).toStdString();
    if (options.gamesFile.empty()) {
        std::fprintf(stderr, "the catalogue of %d games could not be written to %s (is the folder full?)\n", count, qPrintable(dir.path()));
        return 1;
    }
    LocalService service(options);
    if (service.start() < 0) {
        return 1;
    }
    AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));

    QQmlApplicationEngine engine;
    QQuickWindow *window = BenchSupport::showWindowOverEmptyScreen(engine);
    if (!window) {
        return 1;
    }
    GameService *games = VelarinApp::instance()->gameService();
    games->startLoadGames();
    const bool loaded = QTest::qWaitFor(
        [games, count] {
            return !games->isLoading() && games->gameCount() == count;
        },
        60000);
    if (!loaded) {
        std::fprintf(stderr, "the catalogue of %d games did not load\n", count);
        return 1;
    }

    std::vector<double> home, categories;
    for (int i = 0; i < runs; ++i) {
        home.push_back(buildMs(engine, window, u"HomePage"_s));
        categories.push_back(buildMs(engine, window, u"CategoriesPage"_s));
    }

    // The scroll: one step of 48 pixels per frame from the top of the grid to its end.
    QQuickItem *page = nullptr;
    buildMs(engine, window, u"CategoriesPage"_s, &page);
    QTest::qWait(1500); // the entrance is over
    auto *grid = BenchSupport::itemNamed(page, u"categoriesGrid"_s);
    const long before = BenchSupport::statusKiB("VmRSS");
    const Scroll ours = scrollThrough(window, grid, scrollSeconds);
    const long after = BenchSupport::statusKiB("VmRSS");
    const std::vector<double> &frames = ours.frames;
    std::printf("RESULT %d %.1f %.1f %zu %ld %.1f %.1f %ld %ld %d %.1f\n", count, median(home), median(categories), frames.size(), slowFrames(frames),
        median(frames), frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()), before, after, ours.mostItems, ours.percent);
    // The page stays built under the baseline, hidden: the window draws only the plain grid.
    page->setVisible(false);
    printRow("plain", scrollPlainGrid(engine, window, grid, count, scrollSeconds));
    page->setVisible(true);
    // What a card costs per frame does not depend on the number of games: the breakdown is
    // taken with the small catalogue only, in interleaved rounds so that a busy moment of the
    // machine does not fall on one variant alone; each row pools its frames over the rounds.
    if (count <= 1000) {
        const QVariant ownCells = grid->property("delegate");
        const std::pair<const char *, const char *> strips[] = {
            { "cards", "" },
            { "no-text", R"(if ("textFormat" in item) item.visible = false;)" },
            { "no-picture", R"(if ("horizontalTileMode" in item) item.visible = false;)" },
            { "no-clip", "item.clip = false;" },
            { "no-translucent", R"(if (item.opacity < 1 || ("border" in item && "gradient" in item && item.color.a < 1)) item.visible = false;)" },
            { "bare", R"(if (item !== card && !("border" in item && "gradient" in item && item.color.a === 1 && item.opacity === 1)) item.visible = false;)" },
        };
        std::map<std::string, Scroll> pooled;
        const auto pool = [&pooled](const char *name, const Scroll &scroll) {
            Scroll &into = pooled[name];
            into.frames.insert(into.frames.end(), scroll.frames.begin(), scroll.frames.end());
            into.percent = scroll.percent;
            into.cpuMs += scroll.cpuMs;
        };
        for (int round = 0; round < 3; ++round) {
            grid->setProperty("delegate", ownCells);
            pool("page", scrollThrough(window, grid, scrollSeconds));
            page->setVisible(false);
            pool("plain-rounds", scrollPlainGrid(engine, window, grid, count, scrollSeconds));
            page->setVisible(true);
            for (const auto &[name, strip] : strips) {
                pool(name, scrollCards(engine, window, grid, strip, scrollSeconds));
            }
        }
        for (const auto &[name, scroll] : pooled) {
            printRow(name.c_str(), scroll);
        }
    }
    std::fflush(stdout);
    service.stop();
    return 0;
}

struct Figures
{
    int count = 0;
    double homeMs = 0;
    double categoriesMs = 0;
    long frames = 0;
    long slowFrames = 0;
    double medianFrameMs = 0;
    double worstFrameMs = 0;
    long rssBeforeKiB = 0;
    long rssAfterKiB = 0;
    int mostCards = 0;
    double scrolledPercent = 0;
    // The other scrolls by name: frames, frames over 16 ms, median ms, percent of the grid.
    QMap<QByteArray, QList<QByteArray>> rows;
};

Figures measure(const QString &self, int count, int runs, int scrollSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, { u"--child"_s, QString::number(count), QString::number(runs), QString::number(scrollSeconds) });
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    Figures f;
    const qsizetype at = out.indexOf("RESULT ");
    if (at < 0) {
        std::fprintf(stderr, "run with %d games failed\n", count);
        return f;
    }
    const QList<QByteArray> v = out.mid(at + 7).split('\n').value(0).split(' ');
    f.count = v.value(0).toInt();
    f.homeMs = v.value(1).toDouble();
    f.categoriesMs = v.value(2).toDouble();
    f.frames = v.value(3).toLong();
    f.slowFrames = v.value(4).toLong();
    f.medianFrameMs = v.value(5).toDouble();
    f.worstFrameMs = v.value(6).toDouble();
    f.rssBeforeKiB = v.value(7).toLong();
    f.rssAfterKiB = v.value(8).toLong();
    f.mostCards = v.value(9).toInt();
    f.scrolledPercent = v.value(10).toDouble();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("ROW ")) {
            const QList<QByteArray> row = line.mid(4).split(' ');
            f.rows.insert(row.value(0), row.mid(1));
        }
    }
    return f;
}
}

int main(int argc, char *argv[])
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        return runChild(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    const int scrollSeconds = argc >= 3 ? std::max(1, atoi(argv[2])) : 600;
    const QString self = QCoreApplication::applicationFilePath();
    const Figures small = measure(self, 100, runs, scrollSeconds);
    const Figures large = measure(self, 10000, runs, scrollSeconds);
    std::printf("build to first frame (median of %d): home %.1f ms at 10000 games, %.1f ms at 100 (target <= 100 ms)\n", runs, large.homeMs, small.homeMs);
    std::printf("build to first frame (median of %d): categories %.1f ms at 10000 games, %.1f ms at 100 (target <= 100 ms)\n", runs, large.categoriesMs,
        small.categoriesMs);
    std::printf("categories grid scrolled (10000 games: %.0f %% of the grid, 100 games: %.0f %%): 10000 games %ld frames, %ld over 16 ms, median %.1f ms, "
                "worst %.1f ms; 100 games %ld frames, %ld over 16 ms, median %.1f ms, worst %.1f ms\n",
        large.scrolledPercent, small.scrolledPercent, large.frames, large.slowFrames, large.medianFrameMs, large.worstFrameMs, small.frames, small.slowFrames,
        small.medianFrameMs, small.worstFrameMs);
    std::printf("resident memory across the scroll: 10000 games %.1f -> %.1f MiB (%+.1f), 100 games %.1f -> %.1f MiB (%+.1f); most items in the grid at "
                "once: %d and %d\n",
        large.rssBeforeKiB / 1024.0, large.rssAfterKiB / 1024.0, (large.rssAfterKiB - large.rssBeforeKiB) / 1024.0, small.rssBeforeKiB / 1024.0,
        small.rssAfterKiB / 1024.0, (small.rssAfterKiB - small.rssBeforeKiB) / 1024.0, large.mostCards, small.mostCards);
    const auto plainMs = [](const Figures &f) {
        return f.rows.value("plain").value(2).toDouble();
    };
    std::printf("baseline, a plain GridView of rectangles of the card's size, same window, same scroll: 10000 games %s frames, %s over 16 ms, median %.1f "
                "ms (%s %% of the grid); 100 games %s frames, %s over 16 ms, median %.1f ms\n",
        large.rows.value("plain").value(0).constData(), large.rows.value("plain").value(1).constData(), plainMs(large),
        large.rows.value("plain").value(3).constData(), small.rows.value("plain").value(0).constData(), small.rows.value("plain").value(1).constData(),
        plainMs(small));
    const double pageRoundsMs = small.rows.value("page").value(2).toDouble();
    const double plainRoundsMs = small.rows.value("plain-rounds").value(2).toDouble();
    const double pageRoundsCpuMs = small.rows.value("page").value(4).toDouble();
    const double plainRoundsCpuMs = small.rows.value("plain-rounds").value(4).toDouble();
    std::printf("median frame time, categories grid / plain grid: %.2fx at 10000 games, %.2fx at 100 (%.2fx over the 3 interleaved rounds below; CPU "
                "time per frame %.2fx) (target <= 1.5x)\n",
        plainMs(large) > 0 ? large.medianFrameMs / plainMs(large) : 0.0, plainMs(small) > 0 ? small.medianFrameMs / plainMs(small) : 0.0,
        plainRoundsMs > 0 ? pageRoundsMs / plainRoundsMs : 0.0, plainRoundsCpuMs > 0 ? pageRoundsCpuMs / plainRoundsCpuMs : 0.0);
    // Each variant takes one kind of thing off every card; its saving against the whole card is
    // what that thing costs per frame.
    const double cardsMs = small.rows.value("cards").value(2).toDouble();
    std::printf("what a card costs per frame (100 games, 3 interleaved rounds, median frame time and CPU time per frame, change against the card "
                "in a plain cell):\n");
    const std::pair<const char *, const char *> variants[] = {
        { "plain-rounds", "plain grid" },
        { "page", "the page as it is" },
        { "cards", "the card in a plain cell" },
        { "no-text", "  without texts and icons" },
        { "no-picture", "  without the picture" },
        { "no-clip", "  without clipping" },
        { "no-translucent", "  without translucent or faded items" },
        { "bare", "  opaque rectangles only" },
    };
    const double cardsCpuMs = small.rows.value("cards").value(4).toDouble();
    for (const auto &[key, label] : variants) {
        const double ms = small.rows.value(key).value(2).toDouble();
        const double cpuMs = small.rows.value(key).value(4).toDouble();
        std::printf("  %-40s median %5.1f ms (%+5.1f), CPU %5.1f ms (%+5.1f), %s of %s frames over 16 ms\n", label, ms, ms - cardsMs, cpuMs, cpuMs - cardsCpuMs,
            small.rows.value(key).value(1).constData(), small.rows.value(key).value(0).constData());
    }
    return 0;
}
