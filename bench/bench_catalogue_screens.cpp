// The catalogue screens with a large catalogue: the time to build the home page and the
// categories page (creation to the first frame that shows them), and a scroll through the whole
// categories grid counting frames that take longer than 16 ms, with the resident memory before
// and after the scroll and the most cards alive at once. Each figure for 10,000 games is printed
// next to the same figure for 100 games, measured in the same run.
//
// Run under a display with the default backend, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_catalogue_screens [runs] [scroll seconds]
// A scroll that has not reached the end of the grid when the time is up (600 s unless given)
// is reported with how far it got.
#include "appsettings.h"
#include "gameservice.h"
#include "localservice.h"
#include "navigation.h"
#include "startup.h"
#include "velarinapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
const QStringList Categories { u"action"_s, u"adventure"_s, u"puzzle"_s, u"strategy"_s, u"racing"_s, u"sports"_s, u"casual"_s, u"rpg"_s, u"shooter"_s,
    u"simulation"_s, u"legend"_s };

QString writeCatalogue(const QString &dir, int count)
{
    QJsonArray games;
    for (int i = 1; i <= count; ++i) {
        games.append(QJsonObject {
            { u"id"_s, i },
            { u"name"_s, u"游戏 %1 号"_s.arg(i) },
            { u"description"_s, u"第 %1 款游戏的介绍，带一点长度以便换行和省略。"_s.arg(i) },
            { u"category"_s, Categories.at(i % Categories.size()) },
            { u"rating"_s, (i % 50) / 10.0 },
            { u"downloads"_s, qint64(i) * 977 * 1000 % 200000000 },
            { u"size"_s, u"%1 MB"_s.arg(100 + i % 900) },
            { u"version"_s, u"1.%1"_s.arg(i % 10) },
            { u"developer"_s, u"工作室 %1"_s.arg(i % 37) },
            { u"releaseDate"_s, u"2024-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')) },
            { u"isFeatured"_s, i % 97 == 0 },
            { u"isOnlineGame"_s, i % 13 == 0 },
            { u"onlineGameUrl"_s, i % 13 == 0 ? QJsonValue(u"https://play.example/%1"_s.arg(i)) : QJsonValue() },
            { u"downloadUrl"_s, u"https://files.example/%1.exe"_s.arg(i) },
            { u"tags"_s, QJsonArray { u"标签"_s, u"tag%1"_s.arg(i % 7) } },
        });
    }
    const QString path = QDir(dir).filePath(u"games-%1.json"_s.arg(count));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(games).toJson(QJsonDocument::Compact));
    return path;
}

long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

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

int runChild(int count, int runs, int scrollSeconds, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();
    QTemporaryDir dir;
    qputenv("LUMORA_STATE_DIR", dir.filePath(u"state"_s).toUtf8());
    qputenv("LUMORA_DOWNLOADS_DIR", dir.filePath(u"downloads"_s).toUtf8());
    LocalService::Options options;
    options.gamesFile = writeCatalogue(dir.path(), count).toStdString();
    LocalService service(options);
    if (service.start() < 0) {
        return 1;
    }
    AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));

    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"PlaceholderPage"_s) } });
    if (!window) {
        return 1;
    }
    window->resize(1600, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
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
    auto *grid = findItem(page, u"categoriesGrid"_s);
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    const long before = residentKiB();
    std::vector<double> frames;
    int mostCards = 0;
    QElapsedTimer clock;
    double last = -1;
    bool done = false;
    double y = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (last >= 0) {
            frames.push_back(now - last);
        }
        last = now;
        auto *content = grid->property("contentItem").value<QQuickItem *>();
        mostCards = std::max(mostCards, int(content->childItems().size()));
        if (y >= end) {
            done = true;
            return;
        }
        y = std::min(end, y + 48);
        grid->setProperty("contentY", y);
    });
    clock.start();
    window->update();
    // Past the time limit the figures stand for the part scrolled so far.
    static_cast<void>(QTest::qWaitFor(
        [&done] {
            return done;
        },
        scrollSeconds * 1000));
    const long after = residentKiB();
    const double scrolledPercent = end > 0 ? 100.0 * y / end : 100.0;
    const long slow = std::count_if(frames.begin(), frames.end(), [](double ms) {
        return ms > 16.0;
    });
    std::printf("RESULT %d %.1f %.1f %zu %ld %.1f %.1f %ld %ld %d %.1f\n", count, median(home), median(categories), frames.size(), slow, median(frames),
        frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()), before, after, mostCards, scrolledPercent);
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
    return 0;
}
