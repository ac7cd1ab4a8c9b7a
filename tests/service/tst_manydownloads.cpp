// Twenty simultaneous downloads from the local service while the download manager page is
// open and refreshing: every one ends on the finished list with its whole file, and nothing
// is lost or left behind. Prints the time taken and the process's peak memory.
#include "downloaditem.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

class ManyDownloadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twentyAtOnceWithTheManagerOpen()
    {
        constexpr int Count = 20;
        constexpr qint64 Size = 8 * 1024 * 1024;
        TestEnv env;
        // Removing the path leaves scheme, host and port, so the file paths below can be appended
        // directly.
        const QString origin = QUrl(env.startService()).adjusted(QUrl::RemovePath).toString();

        DownloadManagerController page;
        page.loadDownloadData();
        QTimer refresh;
        // The timer fires only while the event loop runs, so the refreshes happen during the wait
        // below, two a second, in between the downloads' own progress.
        connect(&refresh, &QTimer::timeout, &page, &DownloadManagerController::refreshProgress);
        refresh.start(500);

        QElapsedTimer clock;
        clock.start();
        int finished = 0;
        QStringList failures;
        for (int i = 0; i < Count; ++i) {
            const QString id = u"load-%1"_s.arg(i);
            // The id doubles as the name and the file stem, which keeps the twenty targets apart.
            // It is captured by value because it ends with each loop pass, while the counters are
            // shared by reference.
            DownloadService::instance()
                ->startDownload(id, id, u"8 MB"_s, QString(), origin + u"/files/installers/%1.exe?size=%2"_s.arg(id).arg(Size), id + u".exe"_s)
                .then([&finished, &failures, id](const DownloadResult &result) {
                    ++finished;
                    if (!result.ok()) {
                        failures.append(id + u": "_s + result.message);
                    }
                });
        }
        // Failed downloads are counted too, so a failure ends the wait early and is reported by
        // its message instead of as a timeout.
        QTRY_COMPARE_WITH_TIMEOUT(finished, Count, 120000);
        const qint64 ms = clock.elapsed();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));

        // The page is loaded again so that its completed list is compared after the last download,
        // not as the latest refresh left it.
        page.loadDownloadData();
        QCOMPARE(page.completedList().size(), Count);
        QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Downloading).isEmpty());
        for (const DownloadItem &item : DownloadLists::readOrEmpty(DownloadLists::Completed)) {
            QVERIFY(item.filePath.has_value());
            QCOMPARE(QFileInfo(*item.filePath).size(), Size);
        }
        QVERIFY(QDir(env.downloadsDir()).entryList({ DownloadService::TempPrefix + u'*' }, QDir::Files | QDir::Hidden).isEmpty());

        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        // The total is 20 * 8 MiB = 160 MiB, so a run of 4000 ms prints 40.0 MiB/s. On Linux
        // ru_maxrss is in KiB, hence the single division by 1024.
        qInfo("%d downloads of %lld MiB at once: %lld ms, %.1f MiB/s in all, peak memory %.1f MiB", Count, Size >> 20, ms,
            double(Count * Size) / (1024 * 1024) / (double(ms) / 1000), double(usage.ru_maxrss) / 1024);
        DownloadService::resetInstanceForTesting();
    }
};

QTEST_GUILESS_MAIN(ManyDownloadsTest)
#include "tst_manydownloads.moc"
