// Process start to the splash screen's first frame, and peak memory, next to the same figures
// for an empty Qt Quick window built the same way (Material style, same engine set-up): the
// toolkit's floor. Run under a display, e.g. xvfb-run -a bench/bench_startup [runs].
#include "startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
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

int runChild(const QString &mode, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    if (mode == u"app"_s) {
        Startup::configureApplication();
        Startup::openSharedState();
        window = Startup::loadMainWindow(engine);
    } else {
        QQuickStyle::setStyle(u"Material"_s);
        engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 1600; height: 1000; color: \"#0D1421\" }");
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    }
    if (!window) {
        return 1;
    }
    // A start screen that failed to load would make a fast, empty and meaningless first frame.
    if (mode == u"app"_s) {
        auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
        if (!stack || !stack->property("currentItem").value<QQuickItem *>()) {
            std::fprintf(stderr, "the start screen did not load\n");
            return 1;
        }
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("FIRST_FRAME %ld\n", peakKiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    if (mode == u"app"_s) {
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

Sample measure(const QString &self, const QString &mode, const QString &stateDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMORA_STATE_DIR"_s, stateDir);
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(self, { u"--child"_s, mode });
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(30000)) {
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
    std::vector<double> appMs, floorMs, appKiB, floorKiB;
    for (int i = 0; i < runs; ++i) {
        // Alternate so that both see the same machine load.
        const Sample f = measure(self, u"empty"_s, state.path());
        const Sample a = measure(self, u"app"_s, state.path());
        if (f.kib < 0 || a.kib < 0) {
            std::fprintf(stderr, "a run drew no first frame\n");
            return 1;
        }
        floorMs.push_back(f.ms);
        floorKiB.push_back(f.kib);
        appMs.push_back(a.ms);
        appKiB.push_back(a.kib);
    }
    const double aMs = median(appMs), fMs = median(floorMs), aMiB = median(appKiB) / 1024, fMiB = median(floorKiB) / 1024;
    std::printf("start-up to first frame (median of %d): program %.0f ms, empty window %.0f ms, ratio %.2f (target <= 1.30)\n", runs, aMs, fMs, aMs / fMs);
    std::printf(
        "peak memory at first frame (median of %d): program %.1f MiB, empty window %.1f MiB, ratio %.2f (target <= 1.30)\n", runs, aMiB, fMiB, aMiB / fMiB);
    return 0;
}
