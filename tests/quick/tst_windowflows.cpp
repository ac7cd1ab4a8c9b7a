#include "authservice.h"
#include "downloaditem.h"
#include "downloadmanagercontroller.h"
#include "downloadservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "startup.h"
#include "testenv.h"
#include "windowcheck.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace WindowCheck;

namespace
{
// The real main window on the main frame.
QQuickWindow *openMainWindow(QQmlApplicationEngine &engine, const QString &firstScreen = u"MainPage"_s)
{
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(firstScreen) } });
    if (window) {
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowExposed(window)) {
            return nullptr;
        }
    }
    return window;
}

// A click on the visible text of a control under root.
bool clickText(QQuickWindow *window, QQuickItem *root, const QString &text)
{
    QQuickItem *label = visibleText(root, text);
    if (!label) {
        return false;
    }
    click(window, label);
    return true;
}

// No page transition running: the stack takes no input while one does.
bool stackSettled(QQuickWindow *window)
{
    QQuickItem *stack = item(window, u"navigationStack"_s);
    return stack && !stack->property("busy").toBool();
}

bool tokenStored()
{
    SessionStore::instance()->waitForCredentialWrites();
    TestEnv::reopenStore();
    return TestEnv::loadedToken().has_value();
}

// The open popup (dialog or sheet) whose class is a dialog: its drawn background.
QQuickItem *anyOpenDialog(QQuickWindow *window)
{
    const auto popups = objects(window, QString());
    for (QObject *popup : popups) {
        if (popup->inherits("QQuickDialog") && popup->property("opened").toBool()) {
            return popup->property("background").value<QQuickItem *>();
        }
    }
    return nullptr;
}

// The visible dialog named objectName: its drawn background.
QQuickItem *openDialog(QQuickWindow *window, const QString &objectName)
{
    const auto popups = objects(window, objectName);
    for (QObject *popup : popups) {
        if (popup->property("opened").toBool()) {
            return popup->property("background").value<QQuickItem *>();
        }
    }
    return nullptr;
}
}

// The flows a user drives through the running main window, checked as drawn.
class WindowFlowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    // Profile → personal info → 退出登录 → 退出: the program stays up on the sign-in screen,
    // the token is gone from the credential store, and the message is drawn.
    void signOutFromPersonalInfo()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        QVERIFY(SessionStore::instance()->credentialStoreAvailable());
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);

        QVERIFY(clickText(window, currentScreen(window), u"我的"_s));
        QTRY_VERIFY(item(window, u"menuRow_personalInfo"_s) && isShown(item(window, u"menuRow_personalInfo"_s)));
        // A close that is not the awaited page's must not disturb the profile's wait for it.
        Navigation::instance()->push(u"SupportPage"_s);
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        Navigation::instance()->pop();
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
        QTRY_VERIFY(stackSettled(window));
        click(window, item(window, u"menuRow_personalInfo"_s));
        QTRY_COMPARE(currentScreenName(window), u"personalInfoPage"_s);
        QTRY_VERIFY(stackSettled(window));

        QQuickItem *logout = item(window, u"logoutButton"_s);
        QTRY_VERIFY2(whyNotDrawn(window, logout).isEmpty(), qPrintable(whyNotDrawn(window, logout)));
        click(window, logout);
        QTRY_VERIFY(openDialog(window, u"logoutDialog"_s));
        QTRY_VERIFY(isShown(openDialog(window, u"logoutDialog"_s)));
        QVERIFY(clickText(window, openDialog(window, u"logoutDialog"_s)->parentItem(), u"退出"_s));

        QTRY_COMPARE(currentScreenName(window), u"loginPage"_s);
        QVERIFY(!AuthService::isLoggedIn());
        QTRY_COMPARE(MessageQueue::instance()->text(), u"已成功退出登录"_s);
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = item(window, u"messageCard"_s)) && isShown(card));
        QVERIFY2(whyNotDrawn(window, card).isEmpty(), qPrintable(whyNotDrawn(window, card)));
        QVERIFY(visibleText(card, u"已成功退出登录"_s));
        QTRY_VERIFY(shareOfColour(window, card, MessageQueue::colorFor(MessageQueue::Success)) > 0.5);
        // Let whatever was still waiting on the closed screens finish before the window goes.
        QTest::qWait(200);
        QVERIFY(!tokenStored());
    }

    // 更多设置 → 注销账号 → 确认注销: signed out, the program starts over at the splash and
    // reaches the main frame, and nothing of the account is left.
    void signOutByAccountDeletion()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13600136000"_s));
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        Navigation::instance()->push(u"MoreSettingsPage"_s);
        QTRY_COMPARE(currentScreenName(window), u"moreSettingsPage"_s);
        QTRY_VERIFY(stackSettled(window));

        QQuickItem *row = item(window, u"deleteAccountRow"_s);
        QTRY_VERIFY2(whyNotDrawn(window, row).isEmpty(), qPrintable(whyNotDrawn(window, row)));
        click(window, row);
        QTRY_VERIFY(openDialog(window, u"deleteAccountDialog"_s) && isShown(openDialog(window, u"deleteAccountDialog"_s)));
        QVERIFY(clickText(window, openDialog(window, u"deleteAccountDialog"_s)->parentItem(), u"确认注销"_s));

        QTRY_VERIFY(!AuthService::isLoggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(currentScreenName(window), u"mainPage"_s, 10000);
        QCOMPARE(Navigation::instance()->depth(), 1);
        QVERIFY(MessageQueue::instance()->texts().contains(u"账号注销请求已提交"_s) || MessageQueue::instance()->text().isEmpty());
        QTest::qWait(200);
        QVERIFY(!tokenStored());
        QVERIFY(!PreferenceStore::instance()->getString(u"user_data"_s).has());
    }

    // A token the service no longer accepts (401): the account is signed out where it is
    // noticed, the program stays on the profile, which shows the signed-out header.
    void signOutAfterUnauthorised()
    {
        TestEnv env;
        env.startService();
        QVERIFY(env.signIn(u"13800138000"_s));
        // Another token than the service gave: every authenticated request answers 401.
        SessionStore::instance()->setToken(u"revoked-token"_s);
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        QVERIFY(clickText(window, currentScreen(window), u"我的"_s));
        QTRY_VERIFY(item(window, u"menuRow_personalInfo"_s) && isShown(item(window, u"menuRow_personalInfo"_s)));
        click(window, item(window, u"menuRow_personalInfo"_s));
        QTRY_COMPARE(currentScreenName(window), u"personalInfoPage"_s);
        QTRY_VERIFY(stackSettled(window));
        Navigation::instance()->pop();
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);

        QTRY_VERIFY_WITH_TIMEOUT(!AuthService::isLoggedIn(), 10000);
        QQuickItem *signedOut = nullptr;
        QTRY_VERIFY((signedOut = item(window, u"signedOutAvatar"_s)) && isShown(signedOut));
        QVERIFY2(whyNotDrawn(window, signedOut).isEmpty(), qPrintable(whyNotDrawn(window, signedOut)));
        QTest::qWait(200);
        QVERIFY(!tokenStored());
    }

    // Every kind of message, drawn at the bottom of the window with its colour, above an open
    // dialog; a long or mixed-script text stays inside the window and goes when its time is up.
    void messagesAreDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addRow("success") << u"验证码发送成功"_s << int(MessageQueue::Success);
        QTest::addRow("failure") << u"密码错误，请重试"_s << int(MessageQueue::Failure);
        QTest::addRow("warning") << u"数据可能不是最新的，建议重新登录"_s << int(MessageQueue::Warning);
        QTest::addRow("2000 characters") << QString(2000, u'长') << int(MessageQueue::Info);
        QTest::addRow("right-to-left name and emoji") << u"欢迎 \u2067مرحبا بالعالم\u2069 🎮 加入"_s << int(MessageQueue::Success);
    }

    void messagesAreDrawn()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, u"MoreSettingsPage"_s);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(currentScreenName(window), u"moreSettingsPage"_s);
        // A dialog is open: the message is drawn above its shade.
        QMetaObject::invokeMethod(currentScreen(window), "showDeleteAccountDialog");
        QTRY_VERIFY(openDialog(window, u"deleteAccountDialog"_s) && isShown(openDialog(window, u"deleteAccountDialog"_s)));

        MessageQueue::instance()->post(text, MessageQueue::Kind(kind), 1500);
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = item(window, u"messageCard"_s)) && isShown(card));
        QVERIFY2(whyNotDrawn(window, card).isEmpty(), qPrintable(whyNotDrawn(window, card)));
        QQuickItem *shown = item(window, u"messageText"_s);
        QVERIFY(shown && isShown(shown));
        QCOMPARE(shown->property("text").toString(), text);
        QVERIFY2(liesInside(window, shown), "the text leaves the window");
        QVERIFY2(card->height() < window->height() / 4, "a long message covers the screen");
        QTRY_VERIFY(shareOfColour(window, card, MessageQueue::colorFor(MessageQueue::Kind(kind))) > 0.4);

        // Leaving, it fades out as it was, in its colour and with its text: the frame drawn
        // as it starts to go, not an empty black box.
        MessageQueue::instance()->dismiss();
        QVERIFY(card->isVisible());
        QCOMPARE(shown->property("text").toString(), text);
        const QImage frame = window->grabWindow();
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QColor edge = frame.pixelColor((QPointF(cardRect.left() + 4, cardRect.center().y()) * frame.devicePixelRatio()).toPoint());
        const QColor expected = MessageQueue::colorFor(MessageQueue::Kind(kind));
        QVERIFY2(std::abs(edge.red() - expected.red()) + std::abs(edge.green() - expected.green()) + std::abs(edge.blue() - expected.blue()) < 60,
            qPrintable(u"the leaving card is drawn %1, not %2"_s.arg(edge.name(), expected.name())));

        // Its time is up: nothing of it is left over the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!item(window, u"messageBar"_s)->isVisible(), 4000);
    }

    // The dialogs a user meets first, drawn: the detail page's (signed out, its main button asks
    // to sign in), the download manager's confirmation, and the youth gate after a restart.
    void detailDialogIsDrawn()
    {
        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        Navigation::instance()->push(u"GameDetailPage"_s, { { u"gameId"_s, 1 } });
        QTRY_COMPARE(currentScreenName(window), u"gameDetailPage"_s);
        QTRY_VERIFY(stackSettled(window));
        // The main button shows once the page is scrolled past its header.
        QQuickItem *scroller = nullptr;
        QTRY_VERIFY((scroller = item(window, u"detailScroller"_s)) && scroller->property("contentHeight").toReal() > window->height());
        scroller->setProperty("contentY", 400);
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = item(window, u"mainActionButton"_s)) && isShown(button));
        // A user presses it once it offers the download: until the game's record has arrived
        // the page cannot tell its platforms, and a press then asks nothing.
        QTRY_VERIFY(visibleText(button, u"立即下载"_s));
        QTRY_COMPARE(button->scale(), 1.0);
        QVERIFY2(whyNotDrawn(window, button).isEmpty(), qPrintable(whyNotDrawn(window, button)));
        click(window, button);
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = anyOpenDialog(window)) && isShown(dialog));
        QVERIFY2(whyNotDrawn(window, dialog).isEmpty(), qPrintable(whyNotDrawn(window, dialog)));
        QVERIFY(visibleText(dialog->parentItem(), u"去登录"_s));
        QTRY_VERIFY(shareOfColour(window, dialog, dialog->property("color").value<QColor>()) > 0.3);
    }

    void downloadManagerDialogIsDrawn()
    {
        TestEnv env;
        DownloadService::resetInstanceForTesting();
        DownloadItem paused;
        paused.id = u"p"_s;
        paused.name = u"游戏p"_s;
        paused.size = u"1 GB"_s;
        paused.progress = 0.4;
        paused.icon = u"assets/images/logo.png"_s;
        paused.status = DownloadStatus::Paused;
        DownloadLists::write(DownloadLists::Paused, { paused });
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, u"DownloadManagerPage"_s);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"downloadManagerPage"_s);
        auto *controller = currentScreen(window)->property("controller").value<DownloadManagerController *>();
        QVERIFY(controller);
        controller->setSelectedTab(2);
        controller->requestCancel(u"p"_s);
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(window, u"confirmDialog"_s)) && isShown(dialog));
        QVERIFY2(whyNotDrawn(window, dialog).isEmpty(), qPrintable(whyNotDrawn(window, dialog)));
        QVERIFY(visibleText(dialog->parentItem(), u"确认取消"_s));
        QTRY_VERIFY(shareOfColour(window, dialog, dialog->property("color").value<QColor>()) > 0.3);
        DownloadService::resetInstanceForTesting();
    }

    void youthGateAfterRestart()
    {
        TestEnv env;
        PreferenceStore::instance()->setBool(ParentalControlService::YouthModeEnabledKey, true);
        TestEnv::reopenStore();
        ParentalControlService::resetInstanceForTesting();
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine);
        QVERIFY(window);
        Startup::showMainWindow(window);
        QTRY_COMPARE_WITH_TIMEOUT(currentScreenName(window), u"youthModeVerificationPage"_s, 8000);
        QQuickItem *title = nullptr;
        QTRY_VERIFY((title = visibleText(currentScreen(window), u"青少年模式"_s)) && isShown(title));
        QVERIFY2(whyNotDrawn(window, title).isEmpty(), qPrintable(whyNotDrawn(window, title)));
        ParentalControlService::resetInstanceForTesting();
    }

    // A message's action is a real button in the drawn bar, and pressing it does what it says.
    void messageActionIsPressed()
    {
        TestEnv env;
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine);
        QVERIFY(window);
        QTRY_COMPARE(currentScreenName(window), u"mainPage"_s);
        bool pressed = false;
        MessageQueue::instance()->post({ u"数据可能不是最新的，建议重新登录"_s, MessageQueue::colorFor(MessageQueue::Warning), 4000, u"重新登录"_s, [&pressed] {
                                            pressed = true;
                                        } });
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = item(window, u"messageCard"_s)) && isShown(card));
        QQuickItem *action = visibleText(card, u"重新登录"_s);
        QVERIFY(action);
        QVERIFY(liesInside(window, action));
        QTRY_VERIFY(shareOfColour(window, card, MessageQueue::colorFor(MessageQueue::Warning)) > 0.3);
        click(window, action);
        QTRY_VERIFY(pressed);
    }
};

QTEST_MAIN(WindowFlowsTest)
#include "tst_windowflows.moc"
