/*
 * Checks shell behaviour without a GUI application: the width rule for the desktop layout, section
 * selection on the main page, its start-up logging, the splash screen's navigation and the message
 * queue. Signals are recorded by QSignalSpy objects attached before the calls under test, and log
 * lines by Diagnostics capture. Tests that use a controller or a singleton create a TestEnv first,
 * so it outlives the stack-allocated controllers and spies declared after it.
 */
#include "diagnostics.h"
#include "mainpagecontroller.h"
#include "messagequeue.h"
#include "navigation.h"
#include "splashscreencontroller.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestShellControllers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutRule_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("desktop");
        // The limit is exclusive: 1200.0 is not yet a desktop layout, 1201.0 is.
        QTest::addRow("minimum window") << 1200.0 << false;
        QTest::addRow("one pixel wider") << 1201.0 << true;
        QTest::addRow("default window") << 1600.0 << true;
    }

    void layoutRule()
    {
        QFETCH(qreal, width);
        QFETCH(bool, desktop);
        QCOMPARE(MainPageController::isDesktopLayout(width), desktop);
    }

    void tapOnSelectedSectionDoesNothing()
    {
        TestEnv env;
        MainPageController controller;
        QSignalSpy jumps(&controller, &MainPageController::jumpRequested);
        QSignalSpy selected(&controller, &MainPageController::selectedIndexChanged);
        // A fresh controller has section 0 selected, so this tap changes nothing and must stay
        // silent on both signals.
        controller.onItemTapped(0);
        QCOMPARE(jumps.size(), 0);
        QCOMPARE(selected.size(), 0);

        // A jump selects the target at once; the pager then reports the pages it passes.
        controller.onItemTapped(3);
        QCOMPARE(controller.selectedIndex(), 3);
        QCOMPARE(jumps.size(), 1);
        // Page reports move the selection but request no jump. The selection goes 3, 1, 3 here,
        // while the jump count reaches 2 only through navigateToHome().
        controller.onPageChanged(1);
        QCOMPARE(controller.selectedIndex(), 1);
        controller.onPageChanged(3);
        QCOMPARE(controller.selectedIndex(), 3);

        controller.navigateToHome();
        QCOMPARE(controller.selectedIndex(), 0);
        QCOMPARE(jumps.size(), 2);
    }

    void catalogueLoadStartsOnceAfterFirstFrame()
    {
        TestEnv env;
        Diagnostics::startCapture();
        MainPageController controller;
        controller.setIsYouthMode(true);
        // The mode is set before the event loop runs, so the initialisation line must report true.
        // QTRY_VERIFY runs the loop until that line is captured; loading must still wait for
        // onFirstFrame().
        QTRY_VERIFY(Diagnostics::captured().contains(u"DEBUG: MainPage初始化，青少年模式: true"_s));
        QVERIFY(!Diagnostics::captured().contains(u"DEBUG: 开始加载游戏数据"_s));
        controller.onFirstFrame();
        controller.onFirstFrame();
        const QStringList lines = Diagnostics::stopCapture();
        QCOMPARE(lines.count(u"DEBUG: 开始加载游戏数据"_s), 1);
        QCOMPARE(lines.count(u"DEBUG: MainPage初始化，青少年模式: true"_s), 1);
    }

    void stepAfterWaitIsSkippedOnceTheScreenIsGone()
    {
        TestEnv env;
        QSignalSpy replaced(Navigation::instance(), &Navigation::replaceRequested);
        auto *closed = new SplashScreenController;
        SplashScreenController open;
        QSignalSpy logo(&open, &SplashScreenController::logoAnimationRequested);
        closed->start();
        open.start();
        // Deleted while its start sequence is still waiting, so the pending step must not run on
        // the dead object.
        delete closed;
        // The screen that stayed open navigates once; the closed one never does.
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 6000);
        QCOMPARE(logo.size(), 1);
        // Leaves the event loop running a little longer, so that a late second navigation would be
        // counted.
        QTest::qWait(50);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"MainPage"_s));
        QCOMPARE(replaced.first().at(2).toMap().value(u"isYouthMode"_s).toBool(), false);
    }

    void messagesQueueAndKeepTheirOrder()
    {
        TestEnv env;
        MessageQueue *queue = MessageQueue::instance();
        // The short duration lets the second message take over within QTRY_COMPARE's timeout;
        // until then it counts as the one pending.
        queue->success(u"已保存"_s, 100);
        queue->failure(u"失败了"_s);
        QCOMPARE(queue->text(), u"已保存"_s);
        QCOMPARE(queue->color(), QColor(0x00D68F));
        QCOMPARE(queue->pending(), 1);
        QTRY_COMPARE(queue->text(), u"失败了"_s);
        QCOMPARE(queue->color(), QColor(0xFF6B6B));

        bool acted = false;
        // The failure message is still showing; clearing it lets the next post appear at once.
        queue->clear();
        queue->post(MessageQueue::Message { u"已删除"_s, MessageQueue::colorFor(MessageQueue::Info), 4000, u"撤销"_s,
            [&] {
                acted = true;
            },
            false });
        QCOMPARE(queue->actionText(), u"撤销"_s);
        // The callback must run inside this call, since acted is checked without returning to the
        // event loop.
        queue->triggerAction();
        QVERIFY(acted);
        QVERIFY(!queue->isVisible());
    }
};

QTEST_GUILESS_MAIN(TestShellControllers)
#include "tst_shellcontrollers.moc"
