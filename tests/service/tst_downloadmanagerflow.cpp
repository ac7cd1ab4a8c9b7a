/*
 * Checks that the download manager page, the stored DownloadLists and the posted messages stay in
 * agreement while DownloadService moves bytes over HTTP. A test builds a Fixture, seeds the lists
 * or starts transfers, then creates a DownloadManagerController, which reads the lists as it is
 * built. It acts through the page and reads the store back with stored() and storedIds(). Lists
 * changed after that reach the page through a refresh or loadDownloadData(). Plain comparisons
 * straight after an action demand that its effect is immediate; the QTRY_ waits run the event loop
 * for what the transfers do later.
 */
#include "appsettings.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The download manager page together with real transfers from the local service.
namespace
{
QString url(const QString &path)
{
    // The origin is read at call time, so callers build their Fixture, which starts the service,
    // before they ask for an address.
    return AppSettings::apiOrigin() + path;
}

// A transfer that sends a tenth of its body and then waits, until it is stopped.
QString stalling()
{
    // 100000 of 1000000 bytes gives the progress of 0.1 that the tests wait for. Once it is
    // reached the transfer stands still, so later comparisons do not race with new progress.
    return url(u"/files/stall?size=1000000&after=100000"_s);
}

// Without an address both downloadUrl and fileName stay unset, which makes an entry that cannot be
// resumed.
DownloadItem entry(const QString &id, DownloadStatus status, const std::optional<QString> &address = std::nullopt)
{
    DownloadItem item;
    item.id = id;
    item.name = u"游戏"_s + id;
    item.size = u"1 MB"_s;
    // Differs from the 0.1 a stalling transfer reaches, so a wait for 0.1 cannot be met by the
    // seeded value.
    item.progress = 0.3;
    // A failed download is a Cancelled entry that carries its reason in the speed text.
    item.speed = status == DownloadStatus::Cancelled ? u"Failed: 网络连接失败"_s : u"1.0 MB/s"_s;
    item.icon = u"assets/images/logo.png"_s;
    item.status = status;
    item.downloadUrl = address;
    item.fileName = address ? std::optional<QString>(id + u".exe"_s) : std::nullopt;
    if (status == DownloadStatus::Completed) {
        item.completedTime = QDateTime::currentDateTime();
        item.filePath = u"/nowhere/"_s + id + u".exe"_s;
    }
    return item;
}

QStringList storedIds(const QString &key)
{
    QStringList out;
    for (const DownloadItem &item : DownloadLists::readOrEmpty(key)) {
        out.append(item.id);
    }
    return out;
}

// Gives nullopt when the list has no such id. Callers that go straight to a field with -> need the
// entry to be in that list already.
std::optional<DownloadItem> stored(const QString &key, const QString &id)
{
    const QList<DownloadItem> items = DownloadLists::readOrEmpty(key);
    const qsizetype at = DownloadLists::indexOf(items, id);
    return at >= 0 ? std::optional<DownloadItem>(items.at(at)) : std::nullopt;
}

// Matches a prefix because a failure message goes on with its cause, as in "恢复下载失败: Exception:
// 下载文件不存在".
bool anyMessageStartsWith(const QString &prefix)
{
    for (const QString &text : MessageQueue::instance()->texts()) {
        if (text.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// env is the first member, so it is destroyed last and still exists while the destructor resets
// the service. The lambda holds this, so a Fixture must stay where it was built.
struct Fixture
{
    TestEnv env;
    DownloadService *service;
    QStringList posted;
    QMetaObject::Connection connection;
    Fixture()
    {
        env.startService();
        // Drops any instance from an earlier test, so that the service used here begins with this
        // environment's state.
        DownloadService::resetInstanceForTesting();
        service = DownloadService::instance();
        connection = QObject::connect(MessageQueue::instance(), &MessageQueue::posted, [this](const QString &text) {
            posted.append(text);
        });
    }
    ~Fixture()
    {
        // The connection has no receiver object to end it, so it is cut by hand; otherwise a later
        // message would write into a destroyed posted list.
        QObject::disconnect(connection);
        DownloadService::resetInstanceForTesting();
    }
};
}

class TestDownloadManagerFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The page read the lists; then the service finished one transfer and wrote newer progress
    // for another; then the user acted. The action must not undo either.
    void actionsNeverUndoTheServicesWrites_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("pause") << u"pause"_s;
        QTest::addRow("cancel") << u"cancel"_s;
        QTest::addRow("resume") << u"resume"_s;
        QTest::addRow("delete") << u"delete"_s;
        QTest::addRow("clear") << u"clear"_s;
        QTest::addRow("select finished tab") << u"tab"_s;
    }

    // Each action is aimed at something other than "slow", which must come through with its stored
    // entry unchanged and its transfer still running.
    void actionsNeverUndoTheServicesWrites()
    {
        QFETCH(QString, action);
        Fixture f;
        DownloadLists::write(DownloadLists::Downloading, { entry(u"failed"_s, DownloadStatus::Cancelled, stalling()) });
        DownloadLists::write(DownloadLists::Paused, { entry(u"paused"_s, DownloadStatus::Paused, url(u"/files/status/404"_s)) });
        DownloadLists::write(DownloadLists::Completed, { entry(u"old"_s, DownloadStatus::Completed) });
        auto finishing = f.service->startDownload(u"fast"_s, u"fast"_s, u"1"_s, {}, url(u"/files/installers/fast.exe?size=300000"_s), u"fast.exe"_s);
        auto running = f.service->startDownload(u"slow"_s, u"slow"_s, u"1"_s, {}, stalling(), u"slow.exe"_s);

        DownloadManagerController page;
        // The seeded "failed" plus "fast" and "slow": startDownload() has stored its entry by the
        // time it returns.
        QCOMPARE(page.downloadingList().size(), 3);
        QVERIFY(QCoro::waitFor(std::move(finishing)).ok());
        QTRY_COMPARE(stored(DownloadLists::Downloading, u"slow"_s)->progress, 0.1);
        // Taken only after "slow" has stalled, so the whole entry, and not just its id, can be
        // compared after the action.
        const DownloadItem progressed = *stored(DownloadLists::Downloading, u"slow"_s);

        if (action == u"pause"_s) {
            page.pause(u"failed"_s);
        } else if (action == u"cancel"_s) {
            page.confirm(u"cancel"_s, u"paused"_s);
        } else if (action == u"resume"_s) {
            page.resume(u"paused"_s);
        } else if (action == u"delete"_s) {
            page.confirm(u"delete"_s, u"old"_s);
        } else if (action == u"clear"_s) {
            page.confirm(u"clear"_s, {});
        } else {
            page.setSelectedTab(1);
        }

        // The page redrew when "fast" finished, so clearing what it shows clears that too.
        QCOMPARE(bool(stored(DownloadLists::Completed, u"fast"_s)), action != u"clear"_s);
        QVERIFY(!stored(DownloadLists::Downloading, u"fast"_s));
        QCOMPARE(*stored(DownloadLists::Downloading, u"slow"_s), progressed);
        QVERIFY(f.service->isRunning(u"slow"_s));
        // What the page shows after the action is what is stored.
        page.refreshProgress();
        if (action != u"tab"_s) {
            QCOMPARE(page.completedList(), DownloadLists::readOrEmpty(DownloadLists::Completed));
        }
        QCOMPARE(page.downloadingList(), DownloadLists::readOrEmpty(DownloadLists::Downloading));
        // A stalled transfer does not end by itself; waiting for its task without this cancel
        // would hang.
        f.service->cancelDownload(u"slow"_s);
        QCoro::waitFor(std::move(running));
    }

    void resumeRunsTheTransferAgain()
    {
        Fixture f;
        DownloadLists::write(DownloadLists::Paused, { entry(u"r"_s, DownloadStatus::Paused, url(u"/files/installers/r.exe?size=400000"_s)) });
        DownloadManagerController page;
        page.resume(u"r"_s);
        // Checked before the event loop runs again: resume() itself moves the entry between the
        // lists.
        QCOMPARE(page.pausedList().size(), 0);
        QCOMPARE(page.downloadingList().size(), 1);
        QTRY_VERIFY(stored(DownloadLists::Completed, u"r"_s));
        // U+2068 and U+2069 are Unicode isolates around the name, which keep its writing direction
        // from affecting the rest of the sentence. They are part of the expected text.
        QTRY_VERIFY(f.posted.contains(u"\u2068游戏r\u2069 已恢复下载"_s));
        QCOMPARE(QFileInfo(stored(DownloadLists::Completed, u"r"_s)->filePath.value()).size(), 400000);
    }

    void failedResumeGoesBackToPausedOnce()
    {
        Fixture f;
        const DownloadItem paused = entry(u"r"_s, DownloadStatus::Paused, url(u"/files/status/404"_s));
        DownloadLists::write(DownloadLists::Paused, { paused });
        DownloadManagerController page;
        page.resume(u"r"_s);
        QTRY_VERIFY(f.posted.contains(u"恢复下载失败: Exception: 下载文件不存在"_s));
        // Not a waiting comparison, so the entry must be back by the time the message is posted.
        // Comparing the whole list shows that there is one copy, with its old progress of 0.3.
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Paused), QList<DownloadItem> { paused });
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        QCOMPARE(page.pausedList(), QList<DownloadItem> { paused });
    }

    // A resumed transfer stopped by the user ends in its failure path; that must neither show
    // the resume's failure nor put a second copy on the paused tab.
    void resumedTransferStoppedByTheUser_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("pause") << u"pause"_s;
        QTest::addRow("cancel") << u"cancel"_s;
        QTest::addRow("pause all") << u"pause_all"_s;
    }

    void resumedTransferStoppedByTheUser()
    {
        QFETCH(QString, action);
        Fixture f;
        DownloadLists::write(DownloadLists::Paused, { entry(u"r"_s, DownloadStatus::Paused, stalling()) });
        DownloadManagerController page;
        page.resume(u"r"_s);
        QTRY_COMPARE(stored(DownloadLists::Downloading, u"r"_s)->progress, 0.1);
        // The page holds its own copy and catches up after the store. Both must have left 0.3
        // before the action, as the paused entry is expected to keep 0.1.
        QTRY_COMPARE(page.downloadingList().first().progress, 0.1);

        if (action == u"pause"_s) {
            page.pause(u"r"_s);
        } else {
            page.confirm(action, u"r"_s);
        }
        QVERIFY(!f.service->isRunning(u"r"_s));
        // A cancel takes the partial file with it; a pause keeps it for the resume.
        const QStringList kept = action == u"cancel"_s ? QStringList() : QStringList { DownloadService::partialFileName(u"r"_s) };
        // Lists all files, hidden ones included, so a stray or finished file fails the test too.
        QTRY_COMPARE(QDir(f.env.downloadsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
        QVERIFY(!anyMessageStartsWith(u"恢复下载失败"_s));
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        QCOMPARE(storedIds(DownloadLists::Paused), action == u"cancel"_s ? QStringList() : QStringList { u"r"_s });
        if (action != u"cancel"_s) {
            const DownloadItem item = *stored(DownloadLists::Paused, u"r"_s);
            QCOMPARE(item.status, DownloadStatus::Paused);
            QCOMPARE(item.downloadUrl, stalling());
            QCOMPARE(item.progress, 0.1);
        }
    }

    void pauseAllAndResumeAllStopAndRestartTransfers()
    {
        Fixture f;
        auto a = f.service->startDownload(u"a"_s, u"a"_s, u"1"_s, {}, stalling(), u"a.exe"_s);
        auto b = f.service->startDownload(u"b"_s, u"b"_s, u"1"_s, {}, stalling(), u"b.exe"_s);
        DownloadManagerController page;
        QCOMPARE(page.downloadingList().size(), 2);

        page.confirm(u"pause_all"_s, {});
        QVERIFY(!f.service->isRunning(u"a"_s) && !f.service->isRunning(u"b"_s));
        // A paused transfer also ends its task as Cancelled; only the lists tell a pause from a
        // cancel.
        QCOMPARE(QCoro::waitFor(std::move(a)).outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(QCoro::waitFor(std::move(b)).outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(QDir(f.env.downloadsDir()).entryList({ u"*.part"_s }, QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { DownloadService::partialFileName(u"a"_s), DownloadService::partialFileName(u"b"_s) }));
        QCOMPARE(storedIds(DownloadLists::Paused), (QStringList { u"a"_s, u"b"_s }));
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        QCOMPARE(f.posted.last(), u"已暂停所有下载任务"_s);

        // Written behind the page's back, so the page must load again before resume_all can take
        // this entry into account.
        DownloadLists::write(DownloadLists::Paused, DownloadLists::readOrEmpty(DownloadLists::Paused) << entry(u"lost"_s, DownloadStatus::Paused));
        page.loadDownloadData();
        page.confirm(u"resume_all"_s, {});
        QVERIFY(f.service->isRunning(u"a"_s) && f.service->isRunning(u"b"_s));
        QCOMPARE(storedIds(DownloadLists::Downloading), (QStringList { u"a"_s, u"b"_s }));
        // Without an address nothing can run: that entry stays paused.
        QCOMPARE(storedIds(DownloadLists::Paused), QStringList { u"lost"_s });
        QVERIFY(f.posted.contains(u"已恢复所有下载任务"_s));
        QTRY_COMPARE(stored(DownloadLists::Downloading, u"b"_s)->progress, 0.1);
        // Disposing of the service (the program quitting) pauses what runs, in one write.
        f.service->dispose();
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        // "lost" was already on the list, and the two stopped transfers are added behind it.
        QCOMPARE(storedIds(DownloadLists::Paused), (QStringList { u"lost"_s, u"a"_s, u"b"_s }));
    }

    // The resume belongs to the service: a failure puts the entry back on the paused list even
    // when the page that asked has been closed, and nothing is said.
    void closedPageLeavesTheListsToTheService()
    {
        Fixture f;
        const DownloadItem paused = entry(u"r"_s, DownloadStatus::Paused, url(u"/files/status/500"_s));
        DownloadLists::write(DownloadLists::Paused, { paused });
        auto *page = new DownloadManagerController;
        page->resume(u"r"_s);
        // Deleted before the event loop runs, so the 500 answer can arrive only when the page is
        // gone.
        delete page;
        // resume() has already taken the entry off the paused list, so this waits for the service
        // to put it back.
        QTRY_COMPARE(DownloadLists::readOrEmpty(DownloadLists::Paused), QList<DownloadItem> { paused });
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        QVERIFY(!anyMessageStartsWith(u"恢复下载失败"_s));
    }
};

// No window is needed: the controller and the transfers run on a plain core application's event
// loop.
QTEST_GUILESS_MAIN(TestDownloadManagerFlow)
#include "tst_downloadmanagerflow.moc"
