#include "authservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "startup.h"
#include "testenv.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
void type(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClick(window, c.toLatin1());
    }
}

QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}
}

// The keyboard path through the sign-in screen, drawn in a real window.
class LoginScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    void keyboardSignIn()
    {
        TestEnv env;
        env.startService();
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->routeUrl(u"/login"_s) } });
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE(currentScreen(window) ? currentScreen(window)->objectName() : QString(), u"loginPage"_s);
        QQuickItem *page = currentScreen(window);

        // Focus starts in the phone field; what it may not hold is dropped as it is typed.
        QTRY_COMPARE(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(), u"phoneField"_s);
        type(window, u"ab1 36-0013x6000 9"_s);
        QTRY_COMPARE(page->findChild<QQuickItem *>(u"phoneField"_s)->property("text").toString(), u"13600136000"_s);

        // The code button, then the code typed into its field, and Enter there signs in.
        QQuickItem *codeButton = page->findChild<QQuickItem *>(u"codeButton"_s);
        QTest::mouseClick(window, Qt::LeftButton, {}, codeButton->mapToScene(QPointF(codeButton->width() / 2, codeButton->height() / 2)).toPoint());
        QTRY_COMPARE(codeButton->property("text").toString(), u"60s"_s);
        QVERIFY(!codeButton->isEnabled());
        const QString code = QString::fromStdString(env.service()->lastSmsCode("13600136000"));
        QCOMPARE(code.size(), 6);

        // The cursor waits in the code field.
        QTRY_COMPARE(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(), u"codeField"_s);
        type(window, code + u"7"_s);
        QCOMPARE(page->findChild<QQuickItem *>(u"codeField"_s)->property("text").toString(), code);
        QTest::keyClick(window, Qt::Key_Return);

        // Nothing below the sign-in screen: the main frame takes its place.
        QTRY_VERIFY(AuthService::isLoggedIn());
        QTRY_COMPARE(currentScreen(window)->objectName(), u"mainPage"_s);
        QVERIFY(MessageQueue::instance()->texts().contains(u"登录成功！"_s));
    }
};

QTEST_MAIN(LoginScreenTest)
#include "tst_login.moc"
