/*
 * Drives the real main window offscreen or on screen and checks what the download page draws from
 * stored lists. Each test seeds the lists first, then loads the window with the page as its start
 * URL, because the page is expected to show that data without a reload. From there the tests act
 * through mouse clicks, the page's controller or the dialog, and look for exact texts in the item
 * tree. Changes that need the event loop are polled with the QTRY macros; plain checks follow once
 * the state has settled.
 */
#include "downloaditem.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "navigation.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

// What the download manager draws: the page, its tabs and dialogs, in the real window.
namespace
{
QQuickItem *currentScreen(QQuickWindow *window)
{
    // The lookup goes by object name, so renaming the stack in QML makes this return null and the
    // callers' checks fail.
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

DownloadItem entry(const QString &id, DownloadStatus status)
{
    DownloadItem item;
    item.id = id;
    item.name = u"游戏"_s + id;
    item.size = u"1 GB"_s;
    // An unfinished entry gets 0.4, which the page must render as 40%; a completed one gets 1.0
    // and no speed.
    item.progress = status == DownloadStatus::Completed ? 1.0 : 0.4;
    item.speed = status == DownloadStatus::Completed ? QString() : u"2.0 MB/s"_s;
    item.icon = u"assets/images/logo.png"_s;
    item.status = status;
    return item;
}

// Visible items of a list view's delegates whose text is `text`.
QList<QQuickItem *> itemsWithText(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        // isVisible() also reflects hidden ancestors, so texts inside a hidden tab are not counted
        // even though the recursion still descends into them.
        if (child->isVisible() && child->property("text").toString() == text) {
            found.append(child);
        }
        found += itemsWithText(child, text);
    }
    return found;
}
}

class TestDownloadManagerView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    void tabsDotStatsAndCards()
    {
        TestEnv env;
        DownloadService::resetInstanceForTesting();
        DownloadLists::write(DownloadLists::Completed, { entry(u"c"_s, DownloadStatus::Completed) });
        DownloadLists::write(DownloadLists::Paused, { entry(u"p"_s, DownloadStatus::Paused) });
        PreferenceStore::instance()->setBool(DownloadLists::HasNewCompleted, true);

        // Declared after env, so the engine and its window are destroyed before the test
        // environment.
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"DownloadManagerPage"_s) } });
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(currentScreen(window));
        QQuickItem *page = currentScreen(window);
        QCOMPARE(page->objectName(), u"downloadManagerPage"_s);
        auto *controller = page->property("controller").value<DownloadManagerController *>();
        QVERIFY(controller);

        // Nothing downloads: no stats bar; the dot marks the finished tab.
        auto *stats = page->findChild<QQuickItem *>(u"statsBar"_s);
        QVERIFY(stats && !stats->isVisible());
        QQuickItem *dot = nullptr;
        // Several items can share this object name, so the visible one is picked instead of the
        // first match.
        for (QQuickItem *candidate : page->findChildren<QQuickItem *>(u"newCompletedDot"_s)) {
            if (candidate->isVisible()) {
                dot = candidate;
            }
        }
        QVERIFY(dot);
        QCOMPARE(itemsWithText(page, u"暂无正在下载的项目"_s).size(), 1);
        QCOMPARE(itemsWithText(page, u"已完成(1)"_s).size(), 1);

        // Tapping the finished tab shows its card and clears the dot.
        QQuickItem *finishedTab = itemsWithText(page, u"已完成(1)"_s).first();
        // mouseClick expects window coordinates, hence the mapping of the tab's centre out of its
        // local ones.
        QTest::mouseClick(window, Qt::LeftButton, {}, finishedTab->mapToScene(QPointF(finishedTab->width() / 2, finishedTab->height() / 2)).toPoint());
        QTRY_COMPARE(controller->selectedTab(), 1);
        QTRY_VERIFY(!dot->isVisible());
        QTRY_COMPARE(itemsWithText(page, u"游戏c"_s).size(), 1);
        QCOMPARE(itemsWithText(page, u"大小: 1 GB"_s).size(), 1);

        // A start elsewhere shows after a reload, with the stats bar.
        DownloadLists::write(DownloadLists::Downloading, { entry(u"d"_s, DownloadStatus::Downloading) });
        // The list was written behind the controller's back, so it is told to read it again.
        controller->loadDownloadData();
        controller->setSelectedTab(0);
        QTRY_VERIFY(stats->isVisible());
        // One download, two matches: its speed is drawn in two places at once.
        QTRY_COMPARE(itemsWithText(page, u"2.0 MB/s"_s).size(), 2);
        // Matching is exact, so the trailing space counts; 0.4 becomes "40% ".
        QCOMPARE(itemsWithText(page, u"40% "_s).size(), 1);
    }

    void confirmingTheDialogCancels()
    {
        TestEnv env;
        DownloadService::resetInstanceForTesting();
        DownloadLists::write(DownloadLists::Paused, { entry(u"p"_s, DownloadStatus::Paused) });
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"DownloadManagerPage"_s) } });
        QVERIFY(window);
        window->show();
        QTRY_VERIFY(currentScreen(window));
        QQuickItem *page = currentScreen(window);
        auto *controller = page->property("controller").value<DownloadManagerController *>();
        // Tab 2 holds the paused list, whose empty text is checked at the end.
        controller->setSelectedTab(2);
        controller->requestCancel(u"p"_s);

        auto *dialog = page->findChild<QObject *>(u"confirmDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), u"确认取消"_s);
        // The name sits between the invisible Unicode isolates U+2068 and U+2069, and the
        // comparison fails without them.
        QCOMPARE(dialog->property("message").toString(), u"确定要取消下载 \"\u2068游戏p\u2069\" 吗？"_s);
        QVERIFY(dialog->property("danger").toBool());
        // Calls the dialog's accept by name, with no click on a button.
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY(DownloadLists::readOrEmpty(DownloadLists::Paused).isEmpty());
        QTRY_COMPARE(itemsWithText(page, u"暂无暂停的下载"_s).size(), 1);
        DownloadService::resetInstanceForTesting();
    }
};

QTEST_MAIN(TestDownloadManagerView)
#include "tst_downloadmanager.moc"
