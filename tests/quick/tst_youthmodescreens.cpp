#include "navigation.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"
#include "youthmodesettingscontroller.h"
#include "youthmodeverificationcontroller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

QQuickItem *child(QQuickItem *page, const QString &name)
{
    return page ? page->findChild<QQuickItem *>(name) : nullptr;
}

// Whether an item is drawn (isVisible() already takes the items above it into account).
bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

class Screen
{
public:
    explicit Screen(const QString &page)
    {
        window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(page) } });
        if (window) {
            window->resize(1600, 1000);
            window->show();
        }
    }
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};
}

class TestYouthModeScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    void gateTurnsToTheUsedUpCard()
    {
        TestEnv env;
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        ParentalControlService::resetInstanceForTesting();
        ParentalControlService::setClockForTesting({ [&now] {
                                                        return now;
                                                    },
            [&now] {
                return now;
            } });
        PreferenceStore *store = PreferenceStore::instance();
        store->setBool(u"youth_mode_enabled"_s, true);
        store->setString(u"last_usage_date"_s, ParentalControlService::todayKey());
        store->setInt(u"usage_start_time"_s, now - 119 * 60000 - 59000);

        Screen screen(u"YouthModeVerificationPage"_s);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        QQuickItem *page = currentScreen(screen.window);
        auto *gate = page->property("controller").value<YouthModeVerificationController *>();
        QVERIFY(gate);
        QTRY_VERIFY(shown(child(page, u"timeRemainingCard"_s)));
        QVERIFY(shown(child(page, u"continueButton"_s)));
        QCOMPARE(child(page, u"remainingTimeLabel"_s)->property("text").toString(), u"00:00:01"_s);

        now += 1000;
        gate->tick();
        QTRY_VERIFY(shown(child(page, u"timeUsedUpCard"_s)));
        QVERIFY(!shown(child(page, u"continueButton"_s)));
        QVERIFY(!shown(child(page, u"remainingTimeLabel"_s)));
        QVERIFY(shown(child(page, u"parentButton"_s)));
        QVERIFY(!gate->countdownRunning());
        ParentalControlService::setClockForTesting({});
        ParentalControlService::resetInstanceForTesting();
    }

    void optionsSheetRisesWhole()
    {
        TestEnv env;
        PreferenceStore::instance()->setBool(u"youth_mode_enabled"_s, true);
        ParentalControlService::instance()->setParentalPassword(u"123456"_s);
        Screen screen(u"YouthModeVerificationPage"_s);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        QQuickItem *page = currentScreen(screen.window);
        auto *gate = page->property("controller").value<YouthModeVerificationController *>();
        gate->setPassword(u"123456"_s);
        gate->verifyParent();
        auto *sheet = page->property("optionsSheet").value<QObject *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *overlay = sheet->property("parent").value<QQuickItem *>();
        QVERIFY(overlay);
        const qreal height = sheet->property("height").toReal();
        QVERIFY2(height > 350, qPrintable(QString::number(height)));
        QTRY_COMPARE(sheet->property("y").toReal() + sheet->property("height").toReal(), overlay->height());
    }

    void settingsSwitchFollowsTheController()
    {
        TestEnv env;
        Screen screen(u"MainPage"_s);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        // Opened from the profile as a pushed page with the back action.
        Navigation::instance()->push(u"YouthModeSettingsPage"_s);
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        QTRY_COMPARE(currentScreen(screen.window)->objectName(), u"youthModeSettingsPage"_s);
        QQuickItem *page = currentScreen(screen.window);
        QTRY_COMPARE(page->x(), 0.0);
        auto *settings = page->property("controller").value<YouthModeSettingsController *>();
        QQuickItem *modeSwitch = child(page, u"youthModeSwitch"_s);
        QVERIFY(modeSwitch);
        QVERIFY(!shown(child(page, u"passwordCard"_s)));
        QVERIFY(!shown(child(page, u"saveButton"_s)));

        clickCentre(screen.window, modeSwitch);
        QTRY_VERIFY(settings->youthModeOn());
        QVERIFY(modeSwitch->property("checked").toBool());
        QTRY_VERIFY(shown(child(page, u"passwordCard"_s)));
        QVERIFY(shown(child(page, u"newPasswordField"_s)));
        QVERIFY(shown(child(page, u"saveButton"_s)));
        QVERIFY(!PreferenceStore::instance()->contains(u"youth_mode_enabled"_s));

        // A store change the controller makes reaches the switch (its binding still holds).
        settings->load();
        QVERIFY(!modeSwitch->property("checked").toBool());
        QTRY_VERIFY(!shown(child(page, u"passwordCard"_s)));

        // With a password set, switching off asks first; closing the dialog leaves it on.
        ParentalControlService::instance()->setYouthModeEnabled(true);
        ParentalControlService::instance()->setParentalPassword(u"123456"_s);
        settings->load();
        QTRY_VERIFY(modeSwitch->property("checked").toBool());
        clickCentre(screen.window, modeSwitch);
        auto *dialog = page->findChild<QObject *>(u"youthModePasswordDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), u"请输入家长密码以关闭青少年模式"_s);
        QVERIFY(modeSwitch->property("checked").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!settings->isWaitingForDialog());
        QVERIFY(settings->youthModeOn());
        QVERIFY(modeSwitch->property("checked").toBool());
        QVERIFY(PreferenceStore::instance()->getBool(u"youth_mode_enabled"_s).value());

        QVERIFY(shown(child(page, u"backButton"_s)));
        clickCentre(screen.window, child(page, u"backButton"_s));
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
    }
};

QTEST_MAIN(TestYouthModeScreens)
#include "tst_youthmodescreens.moc"
