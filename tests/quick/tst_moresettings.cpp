/*
 * Clicks through the account deletion dialog in a real window while a local HTTP server counts the
 * deletion requests and refuses them with status 500. The dialog is opened twice, first to be
 * cancelled and then to be confirmed, and the counter is read once the refusal has reached the
 * message queue. The helpers find the current screen and a button by its text, and click an item
 * at its centre.
 */
#include "appsettings.h"
#include "listen.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "startup.h"
#include "testenv.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <httplib.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The shown button with this text somewhere under the item.
QQuickItem *button(QQuickItem *item, const QString &text)
{
    if (!item) {
        return nullptr;
    }
    // isVisible() also takes hidden ancestors into account, so a button in a closed dialog is not
    // matched.
    if (item->inherits("QQuickAbstractButton") && item->isVisible() && item->property("text").toString() == text) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = button(child, text)) {
            return found;
        }
    }
    return nullptr;
}
}

class TestMoreSettingsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    // The dialog's "取消" only closes it; "确认注销" is what asks the service.
    void cancellingTheDeletionSendsNothing()
    {
        TestEnv env;
        // Atomic because the handler increments it on the server's side while the test reads it
        // from its own thread.
        std::atomic<int> requests = 0;
        httplib::Server server;
        server.Post("/api/v1/users/me/delete", [&requests](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.status = 500;
            res.set_content(R"({"error":"refused"})", "application/json");
        });
        // The port is bound before the thread starts, so its number is already known for the base
        // URL below.
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread = listenInBackground(server);
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":1})"_s);

        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MoreSettingsPage"_s) } });
        QVERIFY(window);
        window->resize(1000, 800);
        window->show();
        QTRY_VERIFY(currentScreen(window));
        QQuickItem *page = currentScreen(window);
        auto *row = page->findChild<QQuickItem *>(u"deleteAccountRow"_s);
        auto *dialog = page->findChild<QObject *>(u"deleteAccountDialog"_s);
        QVERIFY(row && dialog);
        // A popup's items are not children of the page, so the button search starts from the
        // dialog's own footer.
        auto *dialogItem = dialog->property("footer").value<QQuickItem *>();

        clickCentre(window, row);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(button(dialogItem, u"取消"_s));
        clickCentre(window, button(dialogItem, u"取消"_s));
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Confirming afterwards sends exactly one request: the cancelled one sent none.
        clickCentre(window, row);
        QTRY_VERIFY(dialog->property("opened").toBool());
        clickCentre(window, button(dialogItem, u"确认注销"_s));
        // The text comes from the reply's "error" field. Waiting for it means the reply has been
        // handled, so the count is complete: 0 from cancelling plus 1 from confirming.
        QTRY_COMPARE(MessageQueue::instance()->texts(), QStringList { u"refused"_s });
        QCOMPARE(requests.load(), 1);
        // A refused deletion must leave the user signed in.
        QVERIFY(SessionStore::instance()->token().has_value());

        // Stopping comes first so that the thread can end, and the join comes before the server
        // and the counter leave scope.
        server.stop();
        thread.join();
    }
};

QTEST_MAIN(TestMoreSettingsScreen)
#include "tst_moresettings.moc"
