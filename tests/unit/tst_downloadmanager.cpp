/*
 * Drives the download page's controller and checks what it shows, what it stores and which
 * messages it posts. A typical case writes lists with DownloadLists::write, creates a
 * DownloadManagerController, calls one of its actions, then compares the controller's lists, the
 * stored lists and the newest text in MessageQueue. The order matters because the controller keeps
 * its own copy: a later write shows only after a signal from the service, a new load or a return
 * to the foreground. Service and launcher are shared by the whole process, so Fixture resets both
 * between cases.
 */
#include "appsettings.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "platform.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Builds an entry whose optional fields follow from its status. Completed gets a time but no
// address, Cancelled gets neither, and the others get an address and a file name. For example, id
// "run1" with Downloading gives the name "游戏run1" and the file "run1.exe".
DownloadItem entry(const QString &id, DownloadStatus status, const QString &speed = u"1.0 MB/s"_s, double progress = 0.5)
{
    DownloadItem item;
    item.id = id;
    item.name = u"游戏"_s + id;
    item.size = u"1.2 GB"_s;
    item.progress = progress;
    item.speed = speed;
    item.icon = u"assets/images/logo.png"_s;
    item.status = status;
    if (status == DownloadStatus::Completed) {
        item.completedTime = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    } else if (status != DownloadStatus::Cancelled) {
        item.downloadUrl = u"http://127.0.0.1:9/files/installers/"_s + id + u".exe"_s;
        item.fileName = id + u".exe"_s;
    }
    return item;
}

// Keeps the order of the list, so comparing ids also checks the position of each entry.
QStringList ids(const QList<DownloadItem> &items)
{
    QStringList out;
    for (const DownloadItem &item : items) {
        out.append(item.id);
    }
    return out;
}

// Looks at the store and not at the page. An unreadable list comes back empty here, so an empty
// result alone does not prove that the text was valid.
QStringList storedIds(const QString &key)
{
    return ids(DownloadLists::readOrEmpty(key));
}

// Each case starts from a fresh store and a fresh download service (its first use).
struct Fixture
{
    // As a member, env exists before the constructor body runs and outlives the destructor body,
    // so both service resets happen inside the test environment.
    TestEnv env;
    Fixture() { DownloadService::resetInstanceForTesting(); }
    ~Fixture()
    {
        DownloadService::resetInstanceForTesting();
        // openingAFinishedFile installs a launcher that refers to its local variables, so it must
        // be gone before the next case runs.
        Platform::setLauncherForTesting({});
    }
};
}

class TestDownloadManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstOpeningStoresThreeEmptyLists()
    {
        Fixture f;
        DownloadManagerController page;
        QVERIFY(page.downloadingList().isEmpty());
        QVERIFY(!page.showStats());
        QCOMPARE(page.downloadingTabText(), u"下载中(0)"_s);
        QCOMPARE(page.completedTabText(), u"已完成(0)"_s);
        QCOMPARE(page.pausedTabText(), u"已暂停(0)"_s);
        for (const QString &key : { DownloadLists::Downloading, DownloadLists::Completed, DownloadLists::Paused }) {
            // A missing key would give an empty string here, which is not "[]", so this also
            // proves that opening the page wrote all three keys.
            QCOMPARE(PreferenceStore::instance()->getString(key).valueOr({}), u"[]"_s);
        }
        // Nothing polls: the page redraws when the service says the lists changed.
        DownloadLists::write(DownloadLists::Paused, { entry(u"p"_s, DownloadStatus::Paused) });
        QVERIFY(page.pausedList().isEmpty());
        // Emitted by hand in place of a real transfer. The lists are compared right after, without
        // an event loop, so the page has to react within the emit.
        Q_EMIT DownloadService::instance()->changed();
        QCOMPARE(ids(page.pausedList()), QStringList { u"p"_s });
    }

    void garbageListsShowEmpty_data()
    {
        QTest::addColumn<QString>("garbage");
        QTest::addRow("not JSON") << u"{{{"_s;
        QTest::addRow("an object") << u"{\"id\":\"1\"}"_s;
        // Starts from a valid paused entry and changes its status 2 to 4. This depends on the
        // exact spelling that serialize writes: if the replacement found nothing, the list would
        // stay readable and the case would fail.
        QTest::addRow("status 4")
            << QString::fromUtf8(DownloadLists::serialize({ entry(u"1"_s, DownloadStatus::Paused) })).replace(u"\"status\":2"_s, u"\"status\":4"_s);
        QTest::addRow("name missing") << u"[{\"id\":\"1\",\"size\":\"1\",\"progress\":0.1,\"speed\":\"\",\"icon\":\"\",\"status\":2}]"_s;
    }

    void garbageListsShowEmpty()
    {
        QFETCH(QString, garbage);
        Fixture f;
        DownloadLists::write(DownloadLists::Completed, { entry(u"c"_s, DownloadStatus::Completed) });
        PreferenceStore::instance()->setString(DownloadLists::Paused, garbage);
        PreferenceStore::instance()->setString(DownloadLists::Downloading, garbage);
        DownloadManagerController page;
        QVERIFY(page.pausedList().isEmpty());
        QVERIFY(page.downloadingList().isEmpty());
        // Unreadable neighbours must not hide a list that can be read.
        QCOMPARE(ids(page.completedList()), QStringList { u"c"_s });
        // A refresh reads the downloading list again while it is still garbage, and must cope with
        // that as the load did.
        page.refreshProgress();
        QVERIFY(page.downloadingList().isEmpty());

        // With everything unreadable, the opening itself replaces the garbage.
        DownloadLists::write(DownloadLists::Completed, {});
        PreferenceStore::instance()->setString(DownloadLists::Completed, garbage);
        page.loadDownloadData();
        QCOMPARE(PreferenceStore::instance()->getString(DownloadLists::Paused).valueOr({}), u"[]"_s);
        QCOMPARE(PreferenceStore::instance()->getString(DownloadLists::Completed).valueOr({}), u"[]"_s);
    }

    // Shows the difference between a refresh and a load. A refresh updates the entries already
    // shown, matched by id, and drops those no longer stored, but it adds nothing. A load takes
    // the stored lists as they are.
    void refreshTakesProgressAndDropsWhatLeft()
    {
        Fixture f;
        // Cancelled entries are used because the service moves those marked downloading to the
        // paused list on its first use. They also carry no address, so the one taken over later
        // can be noticed.
        DownloadLists::write(DownloadLists::Downloading, { entry(u"a"_s, DownloadStatus::Cancelled), entry(u"b"_s, DownloadStatus::Cancelled) });
        DownloadManagerController page;
        QCOMPARE(ids(page.downloadingList()), (QStringList { u"a"_s, u"b"_s }));
        QVERIFY(!page.downloadingList().at(1).downloadUrl);

        // The service moved "a" to the finished list, advanced "b" and a new "n" appeared.
        DownloadItem b = entry(u"b"_s, DownloadStatus::Downloading, u"3.4 MB/s"_s, 0.75);
        // The new name must not show after the refresh, which takes progress, speed, status and
        // address but leaves the name as loaded.
        b.name = u"renamed"_s;
        DownloadLists::write(DownloadLists::Downloading, { entry(u"n"_s, DownloadStatus::Downloading), b });
        DownloadLists::write(DownloadLists::Completed, { entry(u"a"_s, DownloadStatus::Completed) });
        QSignalSpy changed(&page, &DownloadManagerController::listsChanged);
        Q_EMIT DownloadService::instance()->progressChanged();
        QCOMPARE(ids(page.downloadingList()), QStringList { u"b"_s });
        const DownloadItem shown = page.downloadingList().first();
        QCOMPARE(shown.progress, 0.75);
        QCOMPARE(shown.speed, u"3.4 MB/s"_s);
        QCOMPARE(shown.status, DownloadStatus::Downloading);
        QCOMPARE(shown.name, u"游戏b"_s);
        QCOMPARE(shown.downloadUrl, b.downloadUrl);
        // The finished entry shows on the second tab only after a reload.
        QVERIFY(page.completedList().isEmpty());
        page.loadDownloadData();
        QCOMPARE(ids(page.completedList()), QStringList { u"a"_s });
        // Now "n" appears too, in the stored order.
        QCOMPARE(ids(page.downloadingList()), (QStringList { u"n"_s, u"b"_s }));
    }

    void totalSpeed_data()
    {
        QTest::addColumn<QStringList>("speeds");
        QTest::addColumn<QString>("total");
        // Text without a rate adds nothing, so the total stays 3.4.
        QTest::addRow("rate and preparing") << QStringList { u"3.4 MB/s"_s, u"准备中..."_s } << u"3.4 MB/s"_s;
        // The sum is rounded once, at the end: 3.4 + 12.25 = 15.65, shown as 15.7.
        QTest::addRow("two rates") << QStringList { u"3.4 MB/s"_s, u"12.25 MB/s"_s } << u"15.7 MB/s"_s;
        QTest::addRow("just resumed") << QStringList { u"0 MB/s"_s } << u"0.0 MB/s"_s;
        // The leading "!" belongs to this table only and makes the test build a cancelled entry.
        // The 500 in the text must not be counted, or the total would be 501.5.
        QTest::addRow("failure text has no rate") << QStringList { u"!Failed: 服务器错误 (500)"_s, u"1.5 MB/s"_s } << u"1.5 MB/s"_s;
    }

    void totalSpeed()
    {
        QFETCH(QStringList, speeds);
        QFETCH(QString, total);
        QList<DownloadItem> items;
        for (QString speed : speeds) {
            const bool failed = speed.startsWith(u'!');
            // The list size before the append serves as the id, so entries are numbered from "0"
            // and stay distinct.
            items.append(entry(QString::number(items.size()), failed ? DownloadStatus::Cancelled : DownloadStatus::Downloading, failed ? speed.mid(1) : speed));
        }
        QCOMPARE(QString::number(DownloadManagerController::totalSpeed(items), 'f', 1) + u" MB/s"_s, total);
    }

    // The figure is cut down, not rounded, so 100% is kept for a finished transfer. The trailing
    // space is part of the text.
    void displayRules_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("percent");
        QTest::addRow("0.999") << 0.999 << u"99% "_s;
        QTest::addRow("0.001") << 0.001 << u"0% "_s;
        // 0.29 * 100 is slightly below 29 in floating point, so cutting the plain product would
        // show 28.
        QTest::addRow("0.29 is not 28") << 0.29 << u"29% "_s;
        QTest::addRow("finished") << 1.0 << u"100% "_s;
        // Hand-edited lists: the figure stays on the bar's scale.
        QTest::addRow("below zero") << -0.5 << u"0% "_s;
        QTest::addRow("above one") << 7.0 << u"100% "_s;
    }

    // The date and icon checks do not use the row's values; they simply run again with each row.
    void displayRules()
    {
        QFETCH(double, progress);
        QFETCH(QString, percent);
        QCOMPARE(DownloadManagerController::percentText(progress), percent);
        // Month and day have no leading zero, while hour and minute always take two digits.
        QCOMPARE(DownloadManagerController::formatDate(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), u"3月5日 09:07"_s);
        QCOMPARE(DownloadManagerController::formatDate(QDateTime(QDate(2024, 12, 25), QTime(23, 59))), u"12月25日 23:59"_s);
        QCOMPARE(DownloadManagerController::iconSource(u"assets/images/logo.png"_s), u"qrc:/qt/qml/Lumora/assets/images/logo.png"_s);
        // An icon is resolved only to the program's own resources. A web address or a path that
        // climbs out with ".." gives an empty source.
        QCOMPARE(DownloadManagerController::iconSource(u"https://cdn/x.png"_s), QString());
        QCOMPARE(DownloadManagerController::iconSource(u"../../x.png"_s), QString());
    }

    void cardsCarryTheirTexts()
    {
        Fixture f;
        DownloadLists::write(DownloadLists::Completed, { entry(u"c"_s, DownloadStatus::Completed) });
        DownloadLists::write(DownloadLists::Paused, { entry(u"p"_s, DownloadStatus::Paused, u"2.0 MB/s"_s, 0.999) });
        DownloadManagerController page;
        // Each card is a QVariantMap with texts ready for display, so the wording is checked here
        // and not in QML.
        const QVariantMap done = page.completedItems().first().toMap();
        QCOMPARE(done.value(u"completedText"_s).toString(), u"完成时间: 3月5日 09:07"_s);
        QCOMPARE(done.value(u"sizeText"_s).toString(), u"大小: 1.2 GB"_s);
        const QVariantMap paused = page.pausedItems().first().toMap();
        QCOMPARE(paused.value(u"percentText"_s).toString(), u"99% "_s);
        QCOMPARE(paused.value(u"downloading"_s).toBool(), false);
        // toString() also gives an empty string for an absent key, so this accepts a card with no
        // such key as well as one with an empty text.
        QCOMPARE(paused.value(u"completedText"_s).toString(), QString());
    }

    void selectingTheFinishedTabClearsTheDot()
    {
        Fixture f;
        PreferenceStore::instance()->setBool(DownloadLists::HasNewCompleted, true);
        {
            DownloadManagerController page;
            QVERIFY(page.hasNewCompleted());
            page.setSelectedTab(2);
            // Choosing tab 2 must leave the dot alone; it goes when tab 1 is chosen.
            QVERIFY(page.hasNewCompleted());
            page.setSelectedTab(1);
            QVERIFY(!page.hasNewCompleted());
            // The fallback is true, so a missing key would fail: the cleared flag has to be
            // stored, not merely dropped.
            QCOMPARE(PreferenceStore::instance()->getBool(DownloadLists::HasNewCompleted).valueOr(true), false);
        }
        // The first page is destroyed by now, so the new one can learn the state only from the
        // store.
        DownloadManagerController reopened;
        QVERIFY(!reopened.hasNewCompleted());
    }

    void dialogsAskFirst()
    {
        Fixture f;
        // Written after the service's first use, "d" stays downloading.
        DownloadService::instance();
        DownloadLists::write(DownloadLists::Downloading, { entry(u"d"_s, DownloadStatus::Downloading) });
        DownloadLists::write(DownloadLists::Completed, { entry(u"c"_s, DownloadStatus::Completed) });
        DownloadManagerController page;
        // The spy records each question in the order of the calls below, which is why the expected
        // rows can be matched by index.
        QSignalSpy asked(&page, &DownloadManagerController::confirmRequested);
        page.requestCancel(u"d"_s);
        page.requestDelete(u"c"_s);
        page.menuAction(u"clear"_s);
        page.menuAction(u"pause_all"_s);
        page.menuAction(u"resume_all"_s);
        QCOMPARE(asked.size(), 5);
        const QList<QStringList> expected = {
            { u"cancel"_s, u"确认取消"_s, u"确定要取消下载 \"\u2068游戏d\u2069\" 吗？"_s },
            { u"delete"_s, u"确认删除"_s, u"确定要删除 \"\u2068游戏c\u2069\" 吗？\n这将同时删除下载文件。"_s },
            { u"clear"_s, u"确认清空"_s, u"确定要清空所有已完成的下载记录吗？"_s },
            { u"pause_all"_s, u"暂停所有下载"_s, u"确定要暂停所有正在下载的任务吗？"_s },
            { u"resume_all"_s, u"恢复所有下载"_s, u"确定要恢复所有暂停的下载任务吗？"_s },
        };
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(asked.at(i).at(0).toString(), expected[i][0]);
            QCOMPARE(asked.at(i).at(1).toString(), expected[i][1]);
            QCOMPARE(asked.at(i).at(2).toString(), expected[i][2]);
        }
        // Asking changes nothing.
        QCOMPARE(storedIds(DownloadLists::Downloading), QStringList { u"d"_s });
        QCOMPARE(storedIds(DownloadLists::Completed), QStringList { u"c"_s });

        // Settings leads straight to a page push, whose second argument is the address of the
        // page.
        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        page.menuAction(u"settings"_s);
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"DownloadSettingsPage"_s));
    }

    void deleteRemovesTheEntryWhateverTheFile()
    {
        Fixture f;
        const QString inside = QDir(f.env.downloadsDir()).filePath(u"inside.exe"_s);
        QTemporaryDir elsewhere;
        const QString outside = QDir(elsewhere.path()).filePath(u"outside.exe"_s);
        // Empty files are enough, since only their existence is checked later. Each QFile closes
        // when its turn of the loop ends.
        for (const QString &path : { inside, outside }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        DownloadItem gone = entry(u"gone"_s, DownloadStatus::Completed);
        gone.filePath = QDir(f.env.downloadsDir()).filePath(u"already-removed.exe"_s);
        DownloadItem here = entry(u"here"_s, DownloadStatus::Completed);
        here.filePath = inside;
        DownloadItem away = entry(u"away"_s, DownloadStatus::Completed);
        away.filePath = outside;
        DownloadLists::write(DownloadLists::Completed, { gone, here, away });
        DownloadManagerController page;

        // confirm takes the action and id directly, standing for a dialog answered with yes. The
        // file is already missing here, and the entry must go all the same.
        page.confirm(u"delete"_s, u"gone"_s);
        QCOMPARE(storedIds(DownloadLists::Completed), (QStringList { u"here"_s, u"away"_s }));
        QCOMPARE(MessageQueue::instance()->texts().last(), u"\u2068游戏gone\u2069 已删除"_s);
        QCOMPARE(MessageQueue::instance()->color(), QColor(0x6C5CE7));

        page.confirm(u"delete"_s, u"here"_s);
        QVERIFY(!QFile::exists(inside));
        // A path edited to point outside the downloads folder never deletes that file.
        page.confirm(u"delete"_s, u"away"_s);
        // The record is removed but the file stays, and the message says so and gives the path.
        QVERIFY(QFile::exists(outside));
        QCOMPARE(MessageQueue::instance()->texts().last(), u"\u2068游戏away\u2069 的记录已删除，文件未删除: "_s + MessageQueue::isolate(outside));
        QVERIFY(storedIds(DownloadLists::Completed).isEmpty());
        QCOMPARE(page.completedTabText(), u"已完成(0)"_s);
    }

    void openingAFinishedFile()
    {
        Fixture f;
        QList<std::pair<Platform::LaunchKind, QUrl>> launched;
        bool launcherWorks = true;
        // Replaces the system's way of opening things: it records what would be opened and returns
        // launcherWorks, so the case can switch between success and failure without starting a
        // program.
        Platform::setLauncherForTesting([&](Platform::LaunchKind kind, const QUrl &url) {
            launched.append({ kind, url });
            return launcherWorks;
        });
        // Space, semicolon and tilde would be special to a shell. The path has to reach the
        // launcher unchanged inside a file URL, which the toLocalFile comparison checks.
        const QString path = QDir(f.env.downloadsDir()).filePath(u"Star Rail;rm -rf ~.exe"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        DownloadItem noPath = entry(u"np"_s, DownloadStatus::Completed);
        DownloadItem missing = entry(u"m"_s, DownloadStatus::Completed);
        missing.filePath = path + u".old"_s;
        DownloadItem present = entry(u"p"_s, DownloadStatus::Completed);
        present.filePath = path;
        DownloadLists::write(DownloadLists::Completed, { noPath, missing, present });
        DownloadManagerController page;
        MessageQueue *queue = MessageQueue::instance();

        page.cardMenuAction(u"open"_s, u"np"_s);
        QCOMPARE(queue->texts().last(), u"文件路径不存在"_s);
        page.cardMenuAction(u"open"_s, u"m"_s);
        QCOMPARE(queue->texts().last(), u"文件不存在: "_s + path + u".old"_s);
        // With no path or no file, the page answers with a message and never reaches the launcher.
        QVERIFY(launched.isEmpty());
        page.cardMenuAction(u"open"_s, u"p"_s);
        QCOMPARE(queue->texts().last(), u"已打开 \u2068游戏p\u2069"_s);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first().first, Platform::LaunchKind::File);
        QCOMPARE(launched.first().second.toLocalFile(), path);
        launcherWorks = false;
        page.cardMenuAction(u"open"_s, u"p"_s);
        // When opening fails, the message gives the location instead, so the user can still find
        // the file.
        QCOMPARE(queue->texts().last(), u"打开失败，文件位置: "_s + path);

        launcherWorks = true;
        // Removes the folder together with the test file, so the folder action has to create it
        // again before opening it.
        QDir(f.env.downloadsDir()).removeRecursively();
        page.menuAction(u"folder"_s);
        QCOMPARE(queue->texts().last(), u"已打开下载目录"_s);
        QVERIFY(QDir(f.env.downloadsDir()).exists());
        QCOMPARE(launched.last().first, Platform::LaunchKind::Folder);
        launcherWorks = false;
        page.menuAction(u"folder"_s);
        QCOMPARE(queue->texts().last(), u"下载目录："_s + page.downloadDirectory());
        QCOMPARE(page.downloadDirectory(), f.env.downloadsDir());
    }

    void resumeWithoutAddressStaysPaused()
    {
        Fixture f;
        // A failure while the page was closed left the entry without its address.
        DownloadLists::write(DownloadLists::Downloading, { entry(u"f"_s, DownloadStatus::Cancelled, u"Failed: 下载文件不存在"_s) });
        DownloadManagerController page;
        // Pausing moves the entry between the stored lists even though its status is Cancelled and
        // no transfer runs.
        page.pause(u"f"_s);
        QCOMPARE(storedIds(DownloadLists::Paused), QStringList { u"f"_s });
        QCOMPARE(MessageQueue::instance()->texts().last(), u"\u2068游戏f\u2069 已暂停下载"_s);
        page.resume(u"f"_s);
        QCOMPARE(MessageQueue::instance()->texts().last(), u"无法恢复下载：缺少下载信息"_s);
        // The address has to be checked before the entry is moved. Otherwise it would leave the
        // paused list with nothing to download.
        QCOMPARE(storedIds(DownloadLists::Paused), QStringList { u"f"_s });
        QVERIFY(storedIds(DownloadLists::Downloading).isEmpty());
        QCOMPARE(ids(page.pausedList()), QStringList { u"f"_s });
    }

    void cancelRemovesFromBothListsOnly()
    {
        Fixture f;
        DownloadLists::write(DownloadLists::Paused, { entry(u"x"_s, DownloadStatus::Paused), entry(u"y"_s, DownloadStatus::Paused) });
        // The same id also stands in the finished list. Cancelling "x" must take it from the
        // paused list and keep the finished record.
        DownloadLists::write(DownloadLists::Completed, { entry(u"x"_s, DownloadStatus::Completed) });
        DownloadManagerController page;
        page.confirm(u"cancel"_s, u"x"_s);
        QCOMPARE(storedIds(DownloadLists::Paused), QStringList { u"y"_s });
        QCOMPARE(storedIds(DownloadLists::Completed), QStringList { u"x"_s });
        QCOMPARE(MessageQueue::instance()->texts().last(), u"\u2068游戏x\u2069 下载已取消"_s);
    }

    void interruptedTransfersAreFoundPaused()
    {
        Fixture f;
        // What a killed process leaves: entries marked downloading and a temporary file.
        DownloadLists::write(DownloadLists::Downloading,
            { entry(u"run1"_s, DownloadStatus::Downloading), entry(u"failed"_s, DownloadStatus::Cancelled), entry(u"run2"_s, DownloadStatus::Downloading) });
        DownloadLists::write(DownloadLists::Paused, { entry(u"old"_s, DownloadStatus::Paused) });
        const QString leftover = QDir(f.env.downloadsDir()).filePath(DownloadService::TempPrefix + u"abc"_s + DownloadService::TempSuffix);
        const QString finished = QDir(f.env.downloadsDir()).filePath(u"done.exe"_s);
        for (const QString &path : { leftover, finished }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The service acts on leftovers at its first use, so it is reset after the lists and files
        // were written; the page created next then meets them as a new start would.
        DownloadService::resetInstanceForTesting();

        DownloadManagerController page;
        // The failed entry was not running when the process ended, so it stays where it was.
        QCOMPARE(ids(page.downloadingList()), QStringList { u"failed"_s });
        // Interrupted entries go behind those already paused and keep their own order.
        QCOMPARE(ids(page.pausedList()), (QStringList { u"old"_s, u"run1"_s, u"run2"_s }));
        const DownloadItem resumed = page.pausedList().at(1);
        QCOMPARE(resumed.status, DownloadStatus::Paused);
        // Address and file name have to survive the move, since a resume without an address is
        // refused. The speed is emptied because nothing is running.
        QCOMPARE(resumed.downloadUrl, entry(u"run1"_s, DownloadStatus::Downloading).downloadUrl);
        QCOMPARE(resumed.fileName, u"run1.exe"_s);
        QCOMPARE(resumed.speed, QString());
        // Partial files wait for "清理下载缓存" (or their entry's resume); nothing is deleted at start.
        QVERIFY(QFile::exists(leftover));
        QVERIFY(QFile::exists(finished));
        // The move has to be stored as well, not only shown on the page.
        QCOMPARE(storedIds(DownloadLists::Paused), (QStringList { u"old"_s, u"run1"_s, u"run2"_s }));
    }

    void withoutDocumentsFolderNothingIsWritten()
    {
        Fixture f;
        // Anything relative would land in the folder the program was started from.
        QTemporaryDir workingDir;
        const QString previous = QDir::currentPath();
        // The working folder is a new, empty one, so anything written to a relative path can be
        // found there at the end.
        QVERIFY(QDir::setCurrent(workingDir.path()));
        qunsetenv("LUMORA_DOWNLOADS_DIR");
        AppSettings::setDocumentsUnavailableForTesting(true);
        // QCOMPARE and QVERIFY return early on failure, so a guard restores the process-wide
        // state. It is declared after workingDir and thus runs first, leaving that folder before
        // it is deleted.
        const auto restore = qScopeGuard([&] {
            AppSettings::setDocumentsUnavailableForTesting(false);
            QDir::setCurrent(previous);
        });

        DownloadManagerController page;
        QCOMPARE(page.downloadDirectory(), u"未知"_s);
        page.menuAction(u"folder"_s);
        QCOMPARE(MessageQueue::instance()->texts().last(), u"下载目录：未知"_s);

        // waitFor runs an event loop until the coroutine has finished, so the result can be
        // checked on the next line.
        const DownloadResult result = QCoro::waitFor(
            DownloadService::instance()->startDownload(u"n"_s, u"游戏n"_s, u"1 MB"_s, {}, u"http://127.0.0.1:9/files/installers/n.exe"_s, u"n.exe"_s));
        QCOMPARE(result.outcome, DownloadResult::Outcome::Failed);
        // value(0) gives a default entry if the list is empty, so that case ends in a failed
        // comparison and not in an invalid access. The failed entry stays in the downloading list
        // with its reason in the speed field.
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Downloading).value(0).speed, u"Failed: "_s + result.message);
        // Hidden and system entries are included, or a file whose name starts with a dot would go
        // unnoticed.
        QVERIFY(QDir(workingDir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void returnToTheForegroundReloads()
    {
        Fixture f;
        DownloadManagerController page;
        DownloadLists::write(DownloadLists::Completed, { entry(u"c"_s, DownloadStatus::Completed) });
        // The handler is called directly, so no window is needed. Becoming inactive must not
        // reload, while becoming active must.
        page.onApplicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(page.completedList().isEmpty());
        page.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(ids(page.completedList()), QStringList { u"c"_s });
    }
};

// Runs on a QCoreApplication without a GUI, so the controller is tested through its methods and
// signals and no QML page is loaded.
QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
