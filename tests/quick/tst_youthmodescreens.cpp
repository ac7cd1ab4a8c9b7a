/*
 * Runs youth mode's gate and settings screens in a real QML window and checks what is drawn there
 * against the controllers and the stored preferences. Each test sets up preferences and service
 * state first, then loads a start page, because the page takes that state up as it opens. From
 * there it reaches items by object name, acts through clicks or controller calls, and waits with
 * the QTRY macros where pages, sheets and dialogs change over several event loop turns.
 * Navigation, the parental control service and the preference store are shared instances, so some
 * tests reset the service around their work.
 */
#include "apppalette.h"
#include "game.h"
#include "messagequeue.h"
#include "navigation.h"
#include "parentalcontrolservice.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"
#include "windowcheck.h"
#include "youthmodesettingscontroller.h"
#include "youthmodeverificationcontroller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Gives null both when the stack is not found and when it has no current item, so callers can wait
// on it with QTRY_VERIFY until the first page is there.
QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

// A null page gives a null child, which shown() then reports as not shown. A negative check such
// as !shown(child(...)) therefore also passes when no item has that name.
QQuickItem *child(QQuickItem *page, const QString &name)
{
    return page ? page->findChild<QQuickItem *>(name) : nullptr;
}

// Whether an item is drawn (isVisible() already takes the items above it into account).
bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

// Clicks at the item's present place in the scene, so an item still sliding in can be missed; wait
// for the page to settle first. The item must not be null.
void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Loads the main window with the given page as its start page and shows it at a fixed size. The
// engine lives as long as this object, so a test keeps it as a local until its last check.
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
    // Stays null when loading fails; each test checks it before going on.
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
        // Both clock functions read the same local by reference, so adding to it moves the
        // service's time at once, with no real waiting.
        ParentalControlService::setClockForTesting({ [&now] {
                                                        return now;
                                                    },
            [&now] {
                return now;
            } });
        PreferenceStore *store = PreferenceStore::instance();
        store->setBool(u"youth_mode_enabled"_s, true);
        store->setString(u"last_usage_date"_s, ParentalControlService::todayKey());
        // Usage began 119 min 59 s ago: 7,140,000 + 59,000 = 7,199,000 ms. Against an allowance of
        // 120 minutes, 7,200,000 ms, that leaves 1,000 ms, the 00:00:01 expected on the label
        // below.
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
        // The added second brings usage to exactly 7,200,000 ms, so the boundary itself must count
        // as used up. Calling tick() directly makes the gate look at the clock now instead of at
        // its next timer turn.
        gate->tick();
        QTRY_VERIFY(shown(child(page, u"timeUsedUpCard"_s)));
        QVERIFY(!shown(child(page, u"continueButton"_s)));
        QVERIFY(!shown(child(page, u"remainingTimeLabel"_s)));
        QVERIFY(shown(child(page, u"parentButton"_s)));
        QVERIFY(!gate->countdownRunning());
        // The clock functions refer to a local of this test, so they must be taken out before it
        // returns; the reset then drops the instance that worked with them.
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
        // verifyParent() takes no argument and works on the password held by the controller, so
        // the password has to be set first.
        gate->setPassword(u"123456"_s);
        gate->verifyParent();
        // The sheet is a popup, not an item of the page, so it is handled as a plain QObject and
        // read through its properties.
        auto *sheet = page->property("optionsSheet").value<QObject *>();
        QVERIFY(sheet);
        // A popup reports opened only once its enter transition has ended, so the height read
        // below is not one from the middle of the movement.
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *overlay = sheet->property("parent").value<QQuickItem *>();
        QVERIFY(overlay);
        const qreal height = sheet->property("height").toReal();
        QVERIFY2(height > 350, qPrintable(QString::number(height)));
        // The sheet's lower edge must meet the overlay's: with an overlay 1000 high and a sheet
        // 400 high, y has to end at 600. A sheet pushed partly below the edge would give a larger
        // sum.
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
        // The page slides in; the clicks below go to scene positions, so they wait until it rests
        // at x = 0.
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
        // Turning the switch on changes only the controller's state. The key must still be missing
        // from the store, since nothing has been saved.
        QVERIFY(!PreferenceStore::instance()->contains(u"youth_mode_enabled"_s));

        // A store change the controller makes reaches the switch (its binding still holds).
        settings->load();
        // load() goes back to what is stored, here nothing, so the unsaved "on" is dropped and the
        // switch must follow.
        QVERIFY(!modeSwitch->property("checked").toBool());
        QTRY_VERIFY(!shown(child(page, u"passwordCard"_s)));

        // With a password set, switching off asks first; closing the dialog leaves it on.
        ParentalControlService::instance()->setYouthModeEnabled(true);
        // Stored behind the controller's back, so the load() that follows is what brings the new
        // state to the page.
        ParentalControlService::instance()->setParentalPassword(u"123456"_s);
        settings->load();
        QTRY_VERIFY(modeSwitch->property("checked").toBool());
        clickCentre(screen.window, modeSwitch);
        auto *dialog = page->findChild<QObject *>(u"youthModePasswordDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), u"请输入家长密码以关闭青少年模式"_s);
        // The click alone must not move the switch: it keeps showing "on" while the password is
        // being asked for.
        QVERIFY(modeSwitch->property("checked").toBool());
        // Closes the dialog without a password, as a parent who changes their mind would.
        // Controller, switch and store must then all still say "on".
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!settings->isWaitingForDialog());
        QVERIFY(settings->youthModeOn());
        QVERIFY(modeSwitch->property("checked").toBool());
        QVERIFY(PreferenceStore::instance()->getBool(u"youth_mode_enabled"_s).value());

        QVERIFY(shown(child(page, u"backButton"_s)));
        clickCentre(screen.window, child(page, u"backButton"_s));
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
    }

    // The allowance running out during a run: the gate opens above the detail page and the
    // sheet open on it, in its used-up state; no back key closes it; a parent's release
    // uncovers the page as it was.
    void allowanceRunningOutOpensTheGateAboveEverything()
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
        ParentalControlService *parental = ParentalControlService::instance();
        parental->setYouthModeEnabled(true);
        // One minute, so the 60,000 ms added to the clock below use up the allowance exactly.
        parental->setDailyTimeLimit(1);
        parental->setParentalPassword(u"123456"_s);

        // Any screen of the running program will do beneath; the frame's own sections have tests
        // of their own.
        Screen screen(u"YouthModeSettingsPage"_s);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        Game game;
        game.id = 7;
        game.name = u"开心消消乐"_s;
        game.category = u"casual"_s;
        Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"gameId"_s, game.id } });
        QTRY_COMPARE(Navigation::instance()->depth(), 2);
        QQuickItem *detail = currentScreen(screen.window);
        QCOMPARE(detail->objectName(), u"gameDetailPage"_s);
        QMetaObject::invokeMethod(detail->property("controller").value<QObject *>(), "shareGame");
        QObject *sheet = nullptr;
        // The sheet is looked up inside the condition because the macro evaluates it again on each
        // try. value(0) gives null while the list is empty, and the && then keeps the property
        // from being read.
        QTRY_VERIFY((sheet = WindowCheck::objects(screen.window, u"shareSheet"_s).value(0)) && sheet->property("opened").toBool());

        // Counting has to start before the clock is moved, or the added minute would not count as
        // usage. Nothing calls the gate here: it must open by itself while the event loop runs.
        parental->startUsageTimer();
        now += 60000;
        QTRY_VERIFY(Navigation::instance()->youthGateOpen());
        QTRY_COMPARE(currentScreen(screen.window)->objectName(), u"youthModeVerificationPage"_s);
        QQuickItem *gate = currentScreen(screen.window);
        QTRY_VERIFY2(WindowCheck::whyNotDrawn(screen.window, child(gate, u"timeUsedUpCard"_s)).isEmpty(),
            qPrintable(WindowCheck::whyNotDrawn(screen.window, child(gate, u"timeUsedUpCard"_s))));
        QVERIFY(!shown(child(gate, u"continueButton"_s)));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_COMPARE(gate->property("opacity").toReal(), 1.0);

        // Neither the back key nor a screen below closing itself uncovers the program.
        QTest::keyClick(screen.window, Qt::Key_Escape);
        Navigation::instance()->pop();
        Navigation::instance()->replace(u"MainPage"_s);
        // Lets changes queued by the three attempts take effect before the comparison, so that a
        // late one cannot slip past it.
        QCoreApplication::processEvents();
        QCOMPARE(currentScreen(screen.window), gate);
        // Settings page, detail page and gate: neither pop() nor replace() may have changed the
        // stack.
        QCOMPARE(Navigation::instance()->depth(), 3);

        auto *controller = gate->property("controller").value<YouthModeVerificationController *>();
        controller->setPassword(u"123456"_s);
        controller->verifyParent();
        controller->allowWithoutRestrictions();
        // Compares pointers: the very same detail page must come back, not a new one for the same
        // game.
        QTRY_COMPARE(currentScreen(screen.window), detail);
        QVERIFY(!Navigation::instance()->youthGateOpen());
        QCOMPARE(Navigation::instance()->depth(), 2);
        QVERIFY(!parental->isCountingUsage());
        ParentalControlService::setClockForTesting({});
        ParentalControlService::resetInstanceForTesting();
    }

    void pastedPasswordsKeepSixDigits_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QList<QStringList> fields { { u"YouthModeVerificationPage"_s, u"parentPasswordField"_s, u"password"_s },
            { u"YouthModeSettingsPage"_s, u"newPasswordField"_s, u"newPassword"_s } };
        // Two fields with three pastes each make six rows. Each row also names the controller
        // property that must agree with the field.
        for (const QStringList &f : fields) {
            // Too many digits are cut to the first six: 10,000 sevens leave 777777.
            QTest::addRow("%s, 10000 digits", qPrintable(f[1])) << f[0] << f[1] << f[2] << QString(10000, u'7') << u"777777"_s;
            QTest::addRow("%s, 10000 letters", qPrintable(f[1])) << f[0] << f[1] << f[2] << QString(10000, u'x') << QString();
            // One letter refuses the whole paste; it is not filtered out, so "12a456" leaves an
            // empty field and not 12456.
            QTest::addRow("%s, digits and a letter", qPrintable(f[1])) << f[0] << f[1] << f[2] << u"12a456"_s << QString();
        }
    }

    // What reaches a password field by the clipboard is held to six digits by the field itself,
    // and the page's state follows what the field shows.
    void pastedPasswordsKeepSixDigits()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, property);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        TestEnv env;
        // With youth mode on, the settings page shows its new password field at once, so both
        // pages can be tested without a click.
        PreferenceStore::instance()->setBool(u"youth_mode_enabled"_s, true);
        Screen screen(page);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        QQuickItem *box = child(currentScreen(screen.window), field);
        QVERIFY(shown(box));
        // The named item is a frame around the real text input, which its "field" property hands
        // out; focus and paste have to go to that input.
        auto *input = box->property("field").value<QQuickItem *>();
        QVERIFY(input);
        QGuiApplication::clipboard()->setText(pasted);
        input->forceActiveFocus();
        // invokeMethod() returns false when the input has no such method, so a paste that never
        // ran cannot pass for one that was refused.
        QVERIFY(QMetaObject::invokeMethod(input, "paste"));
        QCOMPARE(input->property("text").toString(), kept);
        QCOMPARE(currentScreen(screen.window)->property("controller").value<QObject *>()->property(qPrintable(property)).toString(), kept);
    }

    // A detail page opened for a game youth mode hides says so and closes.
    void detailPageOfAHiddenGameCloses()
    {
        TestEnv env;
        ParentalControlService::resetInstanceForTesting();
        ParentalControlService::instance()->setYouthModeEnabled(true);
        Screen screen(u"YouthModeSettingsPage"_s);
        QVERIFY(screen.window);
        QTRY_VERIFY(currentScreen(screen.window));
        QQuickItem *main = currentScreen(screen.window);
        Game game;
        game.id = 8;
        game.name = u"射击大师"_s;
        // The category decides: in the test above a "casual" game stays open under youth mode,
        // while this one has to close.
        game.category = u"shooter"_s;
        Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"gameId"_s, game.id } });
        QTRY_COMPARE(Navigation::instance()->depth(), 1);
        // The page below must be the same item as before the push, not a reloaded one.
        QTRY_COMPARE(currentScreen(screen.window), main);
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = WindowCheck::visibleText(WindowCheck::item(screen.window, u"messageCard"_s), u"青少年模式下不可访问该游戏"_s)));
        QVERIFY2(WindowCheck::whyNotDrawn(screen.window, message).isEmpty(), qPrintable(WindowCheck::whyNotDrawn(screen.window, message)));
        ParentalControlService::resetInstanceForTesting();
    }

    // The gate's badge is a circle in the brand gradient, drawn by whichever renderer draws the
    // window: the software renderer, which the program takes where OpenGL is a software
    // rasteriser (as under Xvfb here), leaves shader effects out, and the badge was one.
    void badgeIsDrawnInItsGradient()
    {
        TestEnv env;
        ParentalControlService::resetInstanceForTesting();
        PreferenceStore::instance()->setBool(u"youth_mode_enabled"_s, true);
        Screen screen(u"YouthModeVerificationPage"_s);
        QVERIFY(screen.window);
        // The window has to be exposed before its renderer is asked for and its picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(screen.window));
        // On a display (the offscreen platform of the sanitizer tree names its renderer itself),
        // unless the environment chose a renderer.
        const bool chosen = qEnvironmentVariableIsSet("QSG_RHI_BACKEND") || qEnvironmentVariableIsSet("QSG_RENDER_LOOP");
        if (!chosen && QGuiApplication::platformName() == u"xcb"_s && Startup::openGLRenderer().contains("llvmpipe")) {
            QCOMPARE(screen.window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        }
        QTRY_VERIFY(currentScreen(screen.window));
        QQuickItem *badge = child(currentScreen(screen.window), u"youthBadge"_s);
        QVERIFY(badge);
        QTRY_VERIFY2(WindowCheck::whyNotDrawn(screen.window, badge).isEmpty(), qPrintable(WindowCheck::whyNotDrawn(screen.window, badge)));
        // Allows a difference of 12 per channel for blending and rounding: 100 against 112 passes,
        // 100 against 113 does not.
        const auto near = [](QRgb pixel, const QColor &colour) {
            return std::abs(qRed(pixel) - colour.red()) <= 12 && std::abs(qGreen(pixel) - colour.green()) <= 12 && std::abs(qBlue(pixel) - colour.blue()) <= 12;
        };
        // The gradient at t along the diagonal.
        const auto brand = [](double t) {
            const QColor a = AppPalette::primary();
            const QColor b = AppPalette::secondary();
            return QColor::fromRgbF(a.redF() + t * (b.redF() - a.redF()), a.greenF() + t * (b.greenF() - a.greenF()), a.blueF() + t * (b.blueF() - a.blueF()));
        };
        // Kept outside the lambda so that the failure message can name the last probe that did not
        // match.
        QString why;
        // Until the page has slid and faded in.
        const auto drawn = [&] {
            // Area and picture are taken anew on each try, because the badge moves with the page
            // while it slides in.
            const QRectF area(badge->mapToScene(QPointF(0, 0)), badge->size());
            const QImage frame = screen.window->grabWindow();
            // For a badge 100 wide the probes lie at (20, 20) and (80, 80), about 42 from the
            // centre and so inside the radius of 50, at 0.2 and 0.8 of the diagonal. The corner
            // probe at (2, 2) is about 68 away, outside the circle.
            const qreal inset = area.width() * 0.2;
            const QList<std::pair<QPointF, QColor>> probes {
                // Inside the circle near its top-left and bottom-right ends.
                { area.topLeft() + QPointF(inset, inset), brand(0.2) },
                { area.bottomRight() - QPointF(inset, inset), brand(0.8) },
                // The square's corner lies outside the circle: the page shows.
                { area.topLeft() + QPointF(2, 2), AppPalette::background() },
            };
            for (const auto &[point, colour] : probes) {
                const QRgb pixel = frame.pixel(point.toPoint());
                if (!near(pixel, colour)) {
                    why = u"at %1,%2: %3, not %4"_s.arg(point.x()).arg(point.y()).arg(QColor(pixel).name(), colour.name());
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY2(drawn(), qPrintable(why));
        ParentalControlService::resetInstanceForTesting();
    }
};

QTEST_MAIN(TestYouthModeScreens)
#include "tst_youthmodescreens.moc"
