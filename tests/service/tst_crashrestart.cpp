// A process killed (SIGKILL) while five downloads run and the download manager keeps
// rewriting the lists, then a fresh start on the same state: every list reads, every finished
// file is whole, no temporary file is left, and every entry is still somewhere.
//
// And a window closed while two downloads run, through the program's own start-up and quit:
// the transfers stop as pauses that keep their bytes, and the next start resumes them.
//
// The child is this same executable started again with LUMORA_CRASH_CHILD or
// LUMORA_QUIT_CHILD set.
#include "downloaditem.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "localservice.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{
constexpr qint64 SmallSize = 300'000;
const QStringList FinishingIds { u"small-1"_s, u"small-2"_s };
const QStringList RunningIds { u"stall-1"_s, u"stall-2"_s, u"stall-3"_s };
const QStringList QuitIds { u"quit-1"_s, u"quit-2"_s };
constexpr qint64 QuitSize = 8'000'000;

QByteArray generated(qint64 size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        body[i] = char((i * 131 + 7) & 0xFF);
    }
    return body;
}

QStringList idsOf(const QList<DownloadItem> &items)
{
    QStringList ids;
    for (const DownloadItem &item : items) {
        ids.append(item.id);
    }
    return ids;
}

// Starts the five transfers and keeps a download manager page refreshing and pausing and
// resuming one entry, so that the lists are being rewritten when the kill comes. Prints READY
// once the two small files are finished.
int runChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString origin = qEnvironmentVariable("LUMORA_CRASH_ORIGIN");
    DownloadService *service = DownloadService::instance();
    for (const QString &id : FinishingIds) {
        service->start(id, id, u"300 KB"_s, QString(), origin + u"/files/installers/"_s + id + u".exe?size="_s + QString::number(SmallSize), id + u".exe"_s);
    }
    for (const QString &id : RunningIds) {
        service->start(id, id, u"50 MB"_s, QString(), origin + u"/files/stall?size=50000000&after=200000"_s, id + u".exe"_s);
    }

    DownloadManagerController page;
    page.loadDownloadData();
    bool paused = false;
    QTimer churn;
    QObject::connect(&churn, &QTimer::timeout, &page, [&page, &paused] {
        page.refreshProgress();
        if (paused) {
            page.resume(u"stall-3"_s);
        } else {
            page.pause(u"stall-3"_s);
        }
        paused = !paused;
        page.loadDownloadData();
    });
    churn.start(40);

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &app, [&ready] {
        const QStringList done = idsOf(DownloadLists::readOrEmpty(DownloadLists::Completed));
        if (done.contains(FinishingIds.at(0)) && done.contains(FinishingIds.at(1))) {
            ready.stop();
            std::printf("READY\n");
            std::fflush(stdout);
        }
    });
    ready.start(20);
    return QGuiApplication::exec();
}
}

class CrashRestartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowClosedWhileDownloadingKeepsTheBytes();
    void killedWhileDownloadingLosesNothing()
    {
        TestEnv env;
        const QString base = env.startService();
        const QString origin = QUrl(base).adjusted(QUrl::RemovePath).toString();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LUMORA_CRASH_CHILD"_s, u"1"_s);
        environment.insert(u"LUMORA_CRASH_ORIGIN"_s, origin);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("READY") || child.state() != QProcess::Running, 30000);
        QVERIFY2(child.state() == QProcess::Running, output.constData());
        // Let the page go on rewriting the lists for a moment, then kill without warning.
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start: the store reopens and every list reads.
        TestEnv::reopenStore();
        for (const QString &key : { DownloadLists::Downloading, DownloadLists::Completed, DownloadLists::Paused }) {
            QVERIFY2(DownloadLists::read(key).has_value(), qPrintable(key));
        }

        // First use of the service finds what the killed process left running.
        DownloadService::resetInstanceForTesting();
        DownloadService::instance();
        const QList<DownloadItem> downloading = *DownloadLists::read(DownloadLists::Downloading);
        const QList<DownloadItem> completed = *DownloadLists::read(DownloadLists::Completed);
        const QList<DownloadItem> paused = *DownloadLists::read(DownloadLists::Paused);

        for (const QString &id : FinishingIds) {
            const qsizetype at = DownloadLists::indexOf(completed, id);
            QVERIFY2(at >= 0, qPrintable(id));
            QVERIFY(completed.at(at).filePath.has_value());
            QCOMPARE(QFileInfo(*completed.at(at).filePath).size(), SmallSize);
        }
        QSet<QString> seen;
        for (const QList<DownloadItem> *list : { &downloading, &completed, &paused }) {
            for (const DownloadItem &item : *list) {
                seen.insert(item.id);
                // Nothing is left "running" with no transfer behind it.
                QVERIFY2(item.status != DownloadStatus::Downloading, qPrintable(item.id));
            }
        }
        for (const QString &id : FinishingIds + RunningIds) {
            QVERIFY2(seen.contains(id), qPrintable(id + u" was lost"_s));
        }
        for (const DownloadItem &item : paused) {
            QVERIFY2(item.downloadUrl.has_value() && item.fileName.has_value(), qPrintable(item.id));
        }
        // Partial files are kept for the resume, and only for entries that can be resumed.
        QSet<QString> resumable;
        for (const DownloadItem &item : paused) {
            resumable << DownloadService::partialFileName(item.id) << DownloadService::partialRecordName(item.id);
        }
        const QStringList leftovers = QDir(env.downloadsDir()).entryList({ DownloadService::TempPrefix + u'*' }, QDir::Files | QDir::Hidden);
        for (const QString &name : leftovers) {
            QVERIFY2(resumable.contains(name), qPrintable(name + u" belongs to no entry"_s));
        }
        DownloadService::resetInstanceForTesting();
    }
};

namespace
{
// The program as main() runs it, with two downloads started as the detail page starts them
// (held back by a speed limit). Prints READY once both have bytes on disk, and closes its
// window when QUIT arrives on its input.
int runQuitChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();
    Startup::openSharedState();
    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine);
    if (!window) {
        return 2;
    }
    Startup::showMainWindow(window);

    const QString origin = qEnvironmentVariable("LUMORA_CRASH_ORIGIN");
    PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, 1.0);
    for (const QString &id : QuitIds) {
        DownloadService::instance()->start(id, id, u"8 MB"_s, QString(), origin + u"/files/installers/%1.exe?size=%2"_s.arg(id).arg(QuitSize), id + u".exe"_s);
    }
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &app, [&ready] {
        const QList<DownloadItem> downloading = DownloadLists::readOrEmpty(DownloadLists::Downloading);
        for (const QString &id : QuitIds) {
            const qsizetype at = DownloadLists::indexOf(downloading, id);
            if (at < 0 || downloading.at(at).progress < 0.05) {
                return;
            }
        }
        ready.stop();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    ready.start(20);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, window, [window, &input] {
        char line[16] = {};
        if (::read(0, line, sizeof(line) - 1) <= 0 || QByteArray(line).startsWith("QUIT")) {
            input.setEnabled(false);
            window->close();
        }
    });
    return Startup::exec();
}
}

void CrashRestartTest::windowClosedWhileDownloadingKeepsTheBytes()
{
    TestEnv env;
    const QString base = env.startService();
    const QString origin = QUrl(base).adjusted(QUrl::RemovePath).toString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LUMORA_QUIT_CHILD"_s, u"1"_s);
    environment.insert(u"LUMORA_CRASH_ORIGIN"_s, origin);
    environment.insert(u"LUMORA_API_BASE"_s, base);
    // The window closes while the splash still counts its seconds, so the splash's coroutine is
    // left suspended at exit on purpose; what this child shows is the quit, not its memory.
    const QString sanitizerOptions = environment.value(u"ASAN_OPTIONS"_s);
    if (!sanitizerOptions.isEmpty()) {
        environment.insert(u"ASAN_OPTIONS"_s, sanitizerOptions + u":detect_leaks=0"_s);
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("READY") || child.state() != QProcess::Running, 30000);
    QVERIFY2(child.state() == QProcess::Running, output.constData());
    child.write("QUIT\n");
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // The next start finds both entries paused, with their addresses and their bytes.
    TestEnv::reopenStore();
    DownloadService::resetInstanceForTesting();
    QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Downloading).isEmpty());
    const QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    QHash<QString, qint64> kept;
    for (const QString &id : QuitIds) {
        const qsizetype at = DownloadLists::indexOf(paused, id);
        QVERIFY2(at >= 0, qPrintable(id));
        QCOMPARE(paused.at(at).status, DownloadStatus::Paused);
        QVERIFY(paused.at(at).downloadUrl.has_value() && paused.at(at).fileName.has_value());
        const QFileInfo partial(QDir(env.downloadsDir()).filePath(DownloadService::partialFileName(id)));
        QVERIFY2(partial.size() > 0 && partial.size() < QuitSize, qPrintable(id));
        QVERIFY(QFileInfo::exists(QDir(env.downloadsDir()).filePath(DownloadService::partialRecordName(id))));
        kept.insert(id, partial.size());
    }

    // Resumed, each asks only for the rest and ends as the whole file.
    DownloadService *service = DownloadService::instance();
    for (const QString &id : QuitIds) {
        const DownloadResult result = QCoro::waitFor(service->resumeDownload(id));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QFile file(result.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == generated(QuitSize));
    }
    DownloadService::resetInstanceForTesting();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("LUMORA_CRASH_CHILD")) {
        return runChild(argc, argv);
    }
    if (qEnvironmentVariableIsSet("LUMORA_QUIT_CHILD")) {
        return runQuitChild(argc, argv);
    }
    QGuiApplication app(argc, argv);
    CrashRestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashrestart.moc"
