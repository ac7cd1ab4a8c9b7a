// Process start to the splash screen's first frame, and peak memory, next to the same figures
// for an empty Qt Quick window built the same way (Material style, same renderer, same
// engine set-up): the toolkit's floor. Beside them the same window drawing one gradient, as
// the first frame of anything drawn pays the renderer's shader set-up. Then process start to
// the first home frame that shows games, with the catalogue kept from an earlier run and the
// service answering the list only after 2 s, next to the same start without the kept
// catalogue. Run under a display, e.g.
// xvfb-run -a bench/bench_startup [runs].
#include "localservice.h"
#include "startup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{
long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A visible item of that name under root (items a Loader or a view made included).
QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = visibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

int runChild(const QString &mode, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    if (mode == u"app"_s || mode == u"home"_s) {
        // As main() starts the program: what the splash screen's first frame does not need
        // (the icon font, the preference store, the credential store) comes after that frame.
        Startup::configureApplicationForSplash();
        window = Startup::loadMainWindow(engine);
    } else {
        // The program's renderer too: on a software rasteriser, Qt Quick's software renderer.
        Startup::chooseRenderer();
        QQuickStyle::setStyle(u"Material"_s);
        // "drawn" adds one window-sized gradient: what the renderer costs as soon as anything at
        // all is drawn (a software rasteriser compiles its first shader), which the empty
        // window's plain clear never pays.
        const QByteArray content = mode == u"drawn"_s ? "Rectangle { anchors.fill: parent; gradient: Gradient { GradientStop { position: 0; color: \"#0D1421\" "
                                                        "} GradientStop { position: 1; color: \"#1E2746\" } } }"
                                                      : "";
        engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 1600; height: 1000; color: \"#0D1421\"\n" + content + "}");
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    }
    if (!window) {
        return 1;
    }
    // A start screen that failed to load would make a fast, empty and meaningless first frame.
    if (mode == u"app"_s || mode == u"home"_s) {
        auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
        if (!stack || !stack->property("currentItem").value<QQuickItem *>()) {
            std::fprintf(stderr, "the start screen did not load\n");
            return 1;
        }
    }
    // "home": the first frame in which the home section's newest row holds games.
    const bool home = mode == u"home"_s;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [window, home] {
        if (home) {
            QQuickItem *row = visibleItem(window->contentItem(), u"newestRow"_s);
            if (!row || row->property("count").toInt() == 0) {
                return;
            }
        }
        std::printf("FIRST_FRAME %ld\n", peakKiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    if (mode == u"app"_s || mode == u"home"_s) {
        Startup::showMainWindow(window);
    } else {
        window->show();
    }
    return QGuiApplication::exec();
}

struct Sample
{
    double ms;
    long kib;
};

Sample measure(const QString &self, const QString &mode, const QString &stateDir, const QString &apiBase = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMORA_STATE_DIR"_s, stateDir);
    if (!apiBase.isEmpty()) {
        env.insert(u"LUMORA_API_BASE"_s, apiBase);
    }
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(self, { u"--child"_s, mode });
    QByteArray out;
    while (!out.contains("FIRST_FRAME") && child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(30000);
    const qsizetype at = out.indexOf("FIRST_FRAME ");
    const long kib = at >= 0 ? out.mid(at + 12).trimmed().split('\n').value(0).toLong() : -1;
    return { ms, kib };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        return runChild(QString::fromLatin1(argv[2]), argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir state;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> appMs, floorMs, appKiB, floorKiB, drawnMs, drawnKiB;
    for (int i = 0; i < runs; ++i) {
        // Alternate so that all see the same machine load.
        const Sample f = measure(self, u"empty"_s, state.path());
        const Sample a = measure(self, u"app"_s, state.path());
        const Sample d = measure(self, u"drawn"_s, state.path());
        if (f.kib < 0 || a.kib < 0 || d.kib < 0) {
            std::fprintf(stderr, "a run drew no first frame\n");
            return 1;
        }
        floorMs.push_back(f.ms);
        floorKiB.push_back(f.kib);
        appMs.push_back(a.ms);
        appKiB.push_back(a.kib);
        drawnMs.push_back(d.ms);
        drawnKiB.push_back(d.kib);
    }
    const double aMs = median(appMs), fMs = median(floorMs), aMiB = median(appKiB) / 1024, fMiB = median(floorKiB) / 1024;
    std::printf("start-up to first frame (median of %d): program %.0f ms, empty window %.0f ms, ratio %.2f (target <= 1.15)\n", runs, aMs, fMs, aMs / fMs);
    std::printf(
        "peak memory at first frame (median of %d): program %.1f MiB, empty window %.1f MiB, ratio %.2f (target <= 1.15)\n", runs, aMiB, fMiB, aMiB / fMiB);
    const double dMs = median(drawnMs), dMiB = median(drawnKiB) / 1024;
    std::printf("the empty window drawing one gradient (the renderer's floor for a drawn frame): %.0f ms (%.2f x empty), %.1f MiB (%.2f x empty); "
                "program against it: %.2f x time, %.2f x memory\n",
        dMs, dMs / fMs, dMiB, dMiB / fMiB, aMs / dMs, aMiB / dMiB);

    // The catalogue of the local service, answered 2 s late by a front that knows only the list.
    LocalService service(LocalService::Options {});
    if (service.start() < 0) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    httplib::Client client("127.0.0.1", service.port());
    const auto listed = client.Get("/api/v1/games");
    if (!listed || listed->status != 200) {
        std::fprintf(stderr, "the local service gave no catalogue\n");
        return 1;
    }
    const std::string catalogue = listed->body;
    httplib::Server slow;
    slow.Get("/api/v1/games", [&catalogue](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        res.set_content(catalogue, "application/json");
    });
    const int slowPort = slow.bind_to_any_port("127.0.0.1");
    std::thread slowThread([&slow] {
        slow.listen_after_bind();
    });
    const auto stopSlow = qScopeGuard([&slow, &slowThread] {
        slow.stop();
        slowThread.join();
    });
    const QString slowBase = u"http://127.0.0.1:%1/api/v1"_s.arg(slowPort);
    // The kept catalogue as the program writes it: the records of the list.
    const QJsonArray games = QJsonDocument::fromJson(QByteArray::fromStdString(catalogue)).object().value(u"data"_s).toArray();
    const QByteArray kept
        = QJsonDocument(QJsonObject { { u"version"_s, 1 }, { u"savedAt"_s, u"2026-01-01T00:00:00Z"_s }, { u"games"_s, games } }).toJson(QJsonDocument::Compact);

    std::vector<double> cachedMs, uncachedMs;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir withCache;
        QTemporaryDir withoutCache;
        QFile file(QDir(withCache.path()).filePath(u"catalogue-cache.json"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(kept) != kept.size()) {
            std::fprintf(stderr, "cannot write the kept catalogue\n");
            return 1;
        }
        file.close();
        const Sample c = measure(self, u"home"_s, withCache.path(), slowBase);
        const Sample u = measure(self, u"home"_s, withoutCache.path(), slowBase);
        if (c.kib < 0 || u.kib < 0) {
            std::fprintf(stderr, "a run drew no home frame with games\n");
            return 1;
        }
        cachedMs.push_back(c.ms);
        uncachedMs.push_back(u.ms);
    }
    service.stop();
    const double cMs = median(cachedMs), uMs = median(uncachedMs);
    std::printf("start-up to the first home frame with games, service answering after 2 s (median of %d): with the kept catalogue %.0f ms, "
                "without it %.0f ms, %.0f ms sooner\n",
        runs, cMs, uMs, uMs - cMs);
    return 0;
}
