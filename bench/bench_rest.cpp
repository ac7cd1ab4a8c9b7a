// The program at rest, next to an empty Qt Quick window (Material style, same engine set-up and
// renderer) measured the same way in the same run:
// - resident memory once the home page shows games of a generated catalogue (1,000 and 10,000
//   games) and the window has been left alone for 5 s, with where that memory goes;
// - frames drawn per second and the share of a core used at rest, on the home page (whose
//   carousel moves for 800 ms every 4 s) and on the signed-out profile (where nothing moves);
// - resident memory after the first and after the last of several rounds that open every
//   screen through Navigation and go back.
//
// Run under a display with the default backend, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_rest [rest seconds] [rounds] [games...]
// (defaults: 20 s, 10 rounds, 1000 and 10000 games; 0 rounds skips the screen rounds).
#include "benchsupport.h"
#include "game.h"
#include "gamelistpagecontroller.h"
#include "gameservice.h"
#include "localservice.h"
#include "memory.h"
#include "navigation.h"
#include "startup.h"
#include "velarinapp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
using BenchSupport::forEachItem;
using BenchSupport::itemNamed;
using BenchSupport::statusKiB;

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

bool stackBusy(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack && stack->property("busy").toBool();
}

// Let what was released go: the QML garbage, deferred deletes, then a frame.
void settle(QQmlEngine &engine, int ms)
{
    QTest::qWait(ms);
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(200);
}

struct Rest
{
    double framesPerSecond = 0;
    double corePercent = 0;
    // Frames drawn between the carousel's moves.
    double stillFramesPerSecond = 0;
};

// Frames and CPU over `seconds` with the window left alone; with a carousel, the frames drawn
// while it stood still are counted apart.
Rest measureRest(QQuickWindow *window, int seconds, QQuickItem *carousel = nullptr)
{
    int frames = 0;
    int still = 0;
    double lastOffset = carousel ? carousel->property("offset").toDouble() : 0;
    // A frame that leaves the carousel where it was may be the first of a move (its animation
    // starts where the slide stands): it counts only when the next frame does not move either.
    bool stillBefore = false;
    const QMetaObject::Connection counted = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] {
        ++frames;
    });
    // Read as each frame is prepared, on the GUI thread: frameSwapped arrives a frame or two
    // after the state it showed when rendering runs on its own thread.
    const QMetaObject::Connection prepared = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        if (carousel) {
            const double offset = carousel->property("offset").toDouble();
            const bool moved = offset != lastOffset;
            if (stillBefore && !moved) {
                ++still;
            }
            stillBefore = !moved;
            lastOffset = offset;
        }
    });
    QElapsedTimer clock;
    const double cpu0 = cpuSeconds();
    clock.start();
    QTest::qWait(seconds * 1000);
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    QObject::disconnect(counted);
    QObject::disconnect(prepared);
    return { frames / wall, 100.0 * cpu / wall, still / wall };
}

void printResult(const char *key, const QList<double> &values)
{
    std::printf("%s", key);
    for (double v : values) {
        std::printf(" %.2f", v);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// How many times each file is mapped whole (its first segment): a font opened by two threads'
// FreeType libraries is mapped, and partly resident, twice.
QHash<QString, int> timesMapped()
{
    QFile maps(u"/proc/self/maps"_s);
    QHash<QString, int> counts;
    if (!maps.open(QIODevice::ReadOnly)) {
        return counts;
    }
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 6 && words.at(2).toLongLong(nullptr, 16) == 0 && words.at(5).startsWith('/')) {
            ++counts[QString::fromUtf8(words.mid(5).join(' ')).section(u'/', -1)];
        }
    }
    return counts;
}

// The largest mappings of what is resident, one line each, for the parent to set side by side.
void printMappings()
{
    const auto mappings = BenchSupport::residentByMapping();
    const QHash<QString, int> counts = timesMapped();
    for (qsizetype i = 0; i < mappings.size() && i < 40; ++i) {
        std::printf("MAP %ld %d %s\n", mappings.at(i).second, std::max(1, counts.value(mappings.at(i).first)), qPrintable(mappings.at(i).first));
    }
    std::fflush(stdout);
}

// The heap's share of what is resident: in use, and free but kept by the allocator.
void printHeap(const char *key)
{
    const struct mallinfo2 info = mallinfo2();
    printResult(key, { double(info.uordblks + info.hblkhd) / 1024.0, double(info.fordblks) / 1024.0 });
}

int runEmpty(int restSeconds, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The program's renderer too: with a software rasteriser it draws with Qt Quick's software
    // renderer, and an empty window drawn with OpenGL would hold the shaders and caches of that.
    Startup::chooseRenderer();
    QQuickStyle::setStyle(u"Material"_s);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 1600; height: 1000; color: \"#0D1421\" }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        return 1;
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return 1;
    }
    settle(engine, 5000);
    printResult("SOFTWARE", { window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1.0 : 0.0 });
    printResult("RSS", { double(statusKiB("VmRSS")), double(statusKiB("RssAnon")), double(statusKiB("RssFile")), double(statusKiB("RssShmem")) });
    printHeap("HEAP");
    printMappings();
    const Rest rest = measureRest(window, restSeconds);
    printResult("REST", { rest.framesPerSecond, rest.corePercent });
    return 0;
}

struct Screen
{
    QString name;
    int section = -1; // a main-frame section, switched to rather than pushed
};

// Every screen, signed out: the sections, then the pushed screens. The two that hand over to
// another screen when nobody is signed in (personal info, real-name) are left out.
const QList<Screen> &screens()
{
    static const QList<Screen> list {
        { u"CategoriesPage"_s, 1 },
        { u"FavoritesPage"_s, 2 },
        { u"ProfilePage"_s, 3 },
        { u"DownloadManagerPage"_s },
        { u"DownloadSettingsPage"_s },
        { u"GameDetailPage"_s },
        { u"GameListPage"_s },
        { u"InvitationRewardsPage"_s },
        { u"LoginPage"_s },
        { u"MoreSettingsPage"_s },
        { u"NotificationSettingsPage"_s },
        { u"OnlineGamePage"_s },
        { u"OnlineGamesPage"_s },
        { u"PlaceholderPage"_s },
        { u"SearchPage"_s },
        { u"SupportPage"_s },
        { u"YouthModeSettingsPage"_s },
        { u"YouthModeVerificationPage"_s },
    };
    return list;
}

bool switchSection(QQuickWindow *window, int index)
{
    QQuickItem *frame = currentScreen(window);
    auto *controller = frame ? frame->property("controller").value<QObject *>() : nullptr;
    if (!controller) {
        return false;
    }
    QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, index));
    return QTest::qWaitFor(
        [frame, index] {
            QQuickItem *pager = nullptr;
            for (QQuickItem *child : frame->childItems()) {
                if (child->inherits("QQuickFlickable")) {
                    pager = child;
                }
            }
            return pager && qFuzzyCompare(1 + pager->property("contentX").toReal(), 1 + index * pager->width());
        },
        5000);
}

bool openAndClose(QQuickWindow *window, const Screen &screen, const QList<Game> &games)
{
    if (screen.section >= 0) {
        const bool there = switchSection(window, screen.section);
        QTest::qWait(100);
        return switchSection(window, 0) && there;
    }
    QVariantMap properties;
    const auto pick = [&games](bool online) {
        for (const Game &g : games) {
            if (g.isOnlineGame == online) {
                return g;
            }
        }
        return Game();
    };
    if (screen.name == u"GameDetailPage"_s) {
        const Game g = pick(false);
        properties = { { u"game"_s, QVariant::fromValue(g) }, { u"gameId"_s, g.id } };
    } else if (screen.name == u"OnlineGamePage"_s) {
        properties = { { u"game"_s, QVariant::fromValue(pick(true)) }, { u"handOverOnOpen"_s, false } };
    } else if (screen.name == u"GameListPage"_s) {
        properties = GameListPageController::pageProperties(u"热门游戏"_s, games.mid(0, 12));
    } else if (screen.name == u"PlaceholderPage"_s) {
        properties = { { u"pageTitle"_s, u"详情"_s } };
    }
    if (Navigation::instance()->push(screen.name, properties) <= 0) {
        return false;
    }
    const bool opened = QTest::qWaitFor(
        [window] {
            return Navigation::instance()->depth() == 2 && !stackBusy(window);
        },
        5000);
    QTest::qWait(100);
    Navigation::instance()->pop();
    const bool closed = QTest::qWaitFor(
        [window] {
            return Navigation::instance()->depth() == 1 && !stackBusy(window);
        },
        5000);
    return opened && closed;
}

int runApp(int restSeconds, int rounds, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();
    Startup::openSharedState();
    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine);
    if (!window) {
        return 1;
    }
    Startup::showMainWindow(window);
    const bool shown = QTest::qWaitFor(
        [window] {
            QQuickItem *row = itemNamed(window->contentItem(), u"newestRow"_s, true);
            return row && row->property("count").toInt() > 0;
        },
        60000);
    if (!shown) {
        std::fprintf(stderr, "the home page showed no games\n");
        return 1;
    }
    // The entrances last 3 s; then the window is left alone for 5 s.
    settle(engine, 3000 + 5000);
    printResult("SOFTWARE", { window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1.0 : 0.0 });
    printResult("RSS", { double(statusKiB("VmRSS")), double(statusKiB("RssAnon")), double(statusKiB("RssFile")), double(statusKiB("RssShmem")) });
    printHeap("HEAP");
    printMappings();
    const Rest home = measureRest(window, restSeconds, itemNamed(window->contentItem(), u"featuredCarousel"_s, true));
    printResult("REST", { home.framesPerSecond, home.corePercent, home.stillFramesPerSecond });

    if (!switchSection(window, 3)) {
        std::fprintf(stderr, "the profile section did not open\n");
        return 1;
    }
    settle(engine, 3000);
    const Rest profile = measureRest(window, restSeconds);
    printResult("PROFILE", { profile.framesPerSecond, profile.corePercent });
    if (!switchSection(window, 0)) {
        return 1;
    }

    if (rounds > 0) {
        const QList<Game> games = VelarinApp::instance()->gameService()->games();
        std::vector<double> after;
        std::vector<double> heapInUse;
        std::vector<double> anonymous;
        std::vector<double> files;
        int failed = 0;
        for (int round = 1; round <= rounds; ++round) {
            for (const Screen &screen : screens()) {
                if (!openAndClose(window, screen, games)) {
                    ++failed;
                    // Back to a known state for the next screen.
                    Navigation::instance()->clearAndOpenRoute(u"/home"_s);
                    static_cast<void>(QTest::qWaitFor(
                        [window] {
                            return !stackBusy(window) && Navigation::instance()->depth() == 1;
                        },
                        5000));
                }
            }
            settle(engine, 1000);
            // What the program gives back once it comes to rest (1.5 s without a frame, which
            // the carousel's moves may put off past this wait): growth is what stays after it.
            Platform::releaseFreeMemory();
            after.push_back(double(statusKiB("VmRSS")));
            anonymous.push_back(double(statusKiB("RssAnon")));
            files.push_back(double(statusKiB("RssFile")));
            const struct mallinfo2 info = mallinfo2();
            heapInUse.push_back(double(info.uordblks + info.hblkhd) / 1024.0);
        }
        printResult("ROUNDS",
            { double(failed), after.front(), after.back(), *std::max_element(after.begin(), after.end()), heapInUse.front(), heapInUse.back(),
                anonymous.front(), anonymous.back(), files.front(), files.back() });
    }
    return 0;
}

// Where the memory of the program at rest goes, one step at a time in one process: the shell
// (engine, style, window, main file, an empty screen), the catalogue's records, then each
// section built on its own and released again. Each step ends as the program's rest does, with
// the freed memory given back.
int runBreakdown(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const long start = statusKiB("VmRSS");
    Startup::configureApplication();
    Startup::openSharedState();
    QQmlApplicationEngine engine;
    const auto atRest = [&engine](int ms) {
        settle(engine, ms);
        Platform::releaseFreeMemory();
    };
    QQuickWindow *window = BenchSupport::showWindowOverEmptyScreen(engine);
    if (!window) {
        return 1;
    }
    atRest(1000);
    const long shell = statusKiB("VmRSS");
    GameService *service = VelarinApp::instance()->gameService();
    service->startLoadGames();
    if (!QTest::qWaitFor(
            [service] {
                return !service->isLoading() && service->gameCount() > 0;
            },
            60000)) {
        return 1;
    }
    atRest(500);
    const long records = statusKiB("VmRSS");
    QList<double> figures { double(start), double(shell - start), double(records - shell) };
    // Each section as the main frame shows it, 1302 x 952 at 1600 x 1000.
    for (const QString &page : { u"HomePage"_s, u"CategoriesPage"_s, u"FavoritesPage"_s, u"ProfilePage"_s }) {
        const long before = statusKiB("VmRSS");
        QQmlComponent component(&engine, Navigation::instance()->pageUrl(page));
        auto *item = qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext()));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        item->setParentItem(window->contentItem());
        item->setZ(1000);
        item->setSize(QSizeF(1302, 952));
        component.completeCreate();
        atRest(3500);
        const long built = statusKiB("VmRSS");
        int items = 0;
        int layers = 0;
        double layerPixels = 0;
        forEachItem(item, [&](QQuickItem *i) {
            ++items;
            const QVariant layer = i->property("layer");
            if (auto *l = layer.value<QObject *>(); l && l->property("enabled").toBool()) {
                ++layers;
                layerPixels += i->width() * i->height();
            }
        });
        delete item;
        atRest(500);
        const long released = statusKiB("VmRSS");
        figures << double(built - before) << double(released - before) << double(items) << double(layers) << layerPixels * 4 / 1024;
    }
    printResult("BREAKDOWN", figures);
    return 0;
}

struct Mapping
{
    QString name;
    double kib = 0;
    int times = 1;
};
using Mappings = QList<Mapping>;

QMap<QByteArray, QList<double>> runChild(const QString &self, const QStringList &arguments, const QString &apiBase = {}, Mappings *mappings = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTemporaryDir state;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMORA_STATE_DIR"_s, state.filePath(u"state"_s));
    env.insert(u"LUMORA_DOWNLOADS_DIR"_s, state.filePath(u"downloads"_s));
    if (!apiBase.isEmpty()) {
        env.insert(u"LUMORA_API_BASE"_s, apiBase);
    }
    child.setProcessEnvironment(env);
    child.start(self, QStringList { u"--child"_s } + arguments);
    child.waitForFinished(-1);
    QMap<QByteArray, QList<double>> result;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        QList<QByteArray> words = line.split(' ');
        if (words.size() >= 4 && words.front() == "MAP") {
            if (mappings) {
                mappings->append({ QString::fromUtf8(line.mid(words.at(0).size() + words.at(1).size() + words.at(2).size() + 3)), words.at(1).toDouble(),
                    words.at(2).toInt() });
            }
            continue;
        }
        if (words.size() < 2 || words.front().isEmpty() || !std::isupper(static_cast<unsigned char>(words.front().front()))) {
            continue;
        }
        QList<double> values;
        for (qsizetype i = 1; i < words.size(); ++i) {
            values.append(words.at(i).toDouble());
        }
        result.insert(words.front(), values);
    }
    if (child.exitCode() != 0 || result.isEmpty()) {
        std::fprintf(stderr, "the run %s failed\n", qPrintable(arguments.join(u' ')));
    }
    return result;
}

double mib(double kib)
{
    return kib / 1024.0;
}
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        const QString mode = QString::fromLatin1(argv[2]);
        if (mode == u"empty"_s && argc >= 4) {
            return runEmpty(atoi(argv[3]), argc, argv);
        }
        if (mode == u"app"_s && argc >= 5) {
            return runApp(atoi(argv[3]), atoi(argv[4]), argc, argv);
        }
        if (mode == u"breakdown"_s) {
            return runBreakdown(argc, argv);
        }
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int restSeconds = argc >= 2 ? std::max(1, atoi(argv[1])) : 20;
    const int rounds = argc >= 3 ? std::max(0, atoi(argv[2])) : 10;
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        sizes.append(std::max(1, atoi(argv[i])));
    }
    if (sizes.isEmpty()) {
        sizes = { 1000, 10000 };
    }
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder could be made\n");
        return 1;
    }

    Mappings emptyMappings;
    const auto empty = runChild(self, { u"empty"_s, QString::number(restSeconds) }, {}, &emptyMappings);
    if (!empty.contains("RSS") || !empty.contains("REST")) {
        return 1;
    }
    const double emptyKiB = empty.value("RSS").value(0);
    // Which of Qt Quick's renderers drew: the program's own choice, followed by the empty window.
    const auto loopName = [](const QMap<QByteArray, QList<double>> &run) {
        return run.value("SOFTWARE").value(0) > 0 ? "software renderer" : "graphics API renderer";
    };
    std::printf("empty window at rest (%s): %.1f MiB resident (anonymous %.1f, files %.1f, shared %.1f; heap in use %.1f, heap free but kept %.1f), "
                "%.1f frames/s, %.1f %% of a core\n",
        loopName(empty), mib(emptyKiB), mib(empty.value("RSS").value(1)), mib(empty.value("RSS").value(2)), mib(empty.value("RSS").value(3)),
        mib(empty.value("HEAP").value(0)), mib(empty.value("HEAP").value(1)), empty.value("REST").value(0), empty.value("REST").value(1));
    std::fflush(stdout);

    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int count = sizes.at(i);
        LocalService::Options options;
        options.gamesFile = BenchSupport::writeCatalogue(dir.path(), count).toStdString();
        if (options.gamesFile.empty()) {
            std::fprintf(stderr, "the catalogue of %d games could not be written to %s (is the folder full?)\n", count, qPrintable(dir.path()));
            return 1;
        }
        LocalService service(options);
        if (service.start() < 0) {
            std::fprintf(stderr, "the local service did not start\n");
            return 1;
        }
        const QString base = QString::fromStdString(service.apiBase());
        // The screen rounds once, with the first catalogue.
        Mappings mappings;
        const auto run = runChild(self, { u"app"_s, QString::number(restSeconds), QString::number(i == 0 ? rounds : 0) }, base, &mappings);
        if (!run.contains("RSS") || !run.contains("REST")) {
            return 1;
        }
        const double target = count <= 1000 ? 1.5 : 1.7;
        const double kib = run.value("RSS").value(0);
        std::printf("%d games, home at rest (%s): %.1f MiB resident, %.2f x the empty window (target <= %.1f); anonymous %.1f, files %.1f, "
                    "shared %.1f; heap in use %.1f, heap free but kept %.1f\n",
            count, loopName(run), mib(kib), kib / emptyKiB, target, mib(run.value("RSS").value(1)), mib(run.value("RSS").value(2)),
            mib(run.value("RSS").value(3)), mib(run.value("HEAP").value(0)), mib(run.value("HEAP").value(1)));
        std::printf("%d games, the largest resident mappings at rest (MiB, the empty window's in brackets):", count);
        for (const Mapping &m : mappings.mid(0, 14)) {
            const auto same = std::find_if(emptyMappings.cbegin(), emptyMappings.cend(), [&m](const Mapping &e) {
                return e.name == m.name;
            });
            std::printf(" %s%s %.1f (%s);", qPrintable(m.name), m.times > 1 ? qPrintable(u" mapped %1 times"_s.arg(m.times)) : "", mib(m.kib),
                same == emptyMappings.cend() ? "-" : qPrintable(QString::number(mib(same->kib), 'f', 1)));
        }
        std::printf("\n");
        std::printf("%d games, home at rest over %d s: %.1f frames/s (%.2f/s between the carousel's moves, target 0), %.1f %% of a core (target <= 8 %%); "
                    "empty window %.1f frames/s, %.1f %%\n",
            count, restSeconds, run.value("REST").value(0), run.value("REST").value(2), run.value("REST").value(1), empty.value("REST").value(0),
            empty.value("REST").value(1));
        std::printf("%d games, signed-out profile at rest over %d s: %.1f frames/s, %.1f %% of a core (target <= 1 %%); empty window %.1f frames/s, "
                    "%.1f %%\n",
            count, restSeconds, run.value("PROFILE").value(0), run.value("PROFILE").value(1), empty.value("REST").value(0), empty.value("REST").value(1));
        if (run.contains("ROUNDS")) {
            const QList<double> r = run.value("ROUNDS");
            std::printf("%d games, every screen opened and closed %d times: %.1f MiB after round 1, %.1f MiB after round %d (%+.1f %%, target <= +5 %%), "
                        "highest %.1f MiB; heap in use %.1f -> %.1f MiB, anonymous %.1f -> %.1f, files %.1f -> %.1f; %.0f screens did not open or close\n",
                count, rounds, mib(r.value(1)), mib(r.value(2)), rounds, 100.0 * (r.value(2) - r.value(1)) / r.value(1), mib(r.value(3)), mib(r.value(4)),
                mib(r.value(5)), mib(r.value(6)), mib(r.value(7)), mib(r.value(8)), mib(r.value(9)), r.value(0));
        }
        std::fflush(stdout);
        if (i == 0) {
            const auto parts = runChild(self, { u"breakdown"_s }, base);
            const QList<double> b = parts.value("BREAKDOWN");
            if (b.size() >= 23) {
                std::printf("%d games, where the memory goes (resident, one step at a time): process with its libraries %.1f MiB; engine, style, window "
                            "and an empty screen +%.1f; the catalogue's records +%.1f\n",
                    count, mib(b.at(0)), mib(b.at(1)), mib(b.at(2)));
                const QStringList pages { u"home"_s, u"categories"_s, u"favourites"_s, u"profile"_s };
                for (qsizetype p = 0; p < pages.size(); ++p) {
                    const qsizetype at = 3 + p * 5;
                    std::printf("  %s section: +%.1f MiB built and shown (%+.1f once released), %.0f items, %.0f layers (%.1f MiB of layer pixels)\n",
                        qPrintable(pages.at(p)), mib(b.at(at)), mib(b.at(at + 1)), b.at(at + 2), b.at(at + 3), mib(b.at(at + 4)));
                }
            }
        }
        service.stop();
    }
    return 0;
}
