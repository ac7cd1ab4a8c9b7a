/*
 * Checks the profile page's controller: the header it builds from the stored token and account,
 * the figures, and what each tapped menu row or theme option sets off. Tests that touch shared
 * state create a TestEnv first, then seed the SessionStore and PreferenceStore singletons, then
 * construct the controller, because the header is taken from the stores and does not follow later
 * writes by itself. Navigation is observed through a spy on pushRequested, and a page's return is
 * played by reportClosed with the id of that push. Dialogs and the theme sheet are observed
 * through the controller's own signals.
 */
#include "appsettings.h"
#include "diagnostics.h"
#include "downloadservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "profilepagecontroller.h"
#include "sessionstore.h"
#include "testenv.h"
#include "thememanager.h"
#include "velarinapp.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Nothing listens there: the VIP refresh fails at once and falls back to the stored account.
void pointAtNoService()
{
    // Called before the controller is constructed, so that a refresh it starts already goes to
    // this address.
    AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
}

// The header rows derive their variants from this text by literal replacement, so its spelling
// matters, down to the lack of blanks after the colons. A pattern that no longer matches leaves
// the account unchanged, and the row then runs with the plain VIP account.
const QString VipAccount = uR"({"id":7,"username":"xinghe","nickname":"","isVip":true,"vipLevel":2,"points":1260,"lumoraCoins":8888})"_s;
}

class TestProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The shown id is the account number plus 100000, so 7 becomes 100007 and -5 becomes 99995.
    // Text that is not a whole number comes back unchanged.
    void formatUserId_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::addRow("account 7") << u"7"_s << u"100007"_s;
        QTest::addRow("account 0") << u"0"_s << u"100000"_s;
        // The source exceeds 32 bits, so this row fails if the sum is done in a plain int.
        QTest::addRow("large account") << u"9000000000"_s << u"9000100000"_s;
        QTest::addRow("negative") << u"-5"_s << u"99995"_s;
        QTest::addRow("not a number") << u"abc"_s << u"abc"_s;
        QTest::addRow("fraction") << u"7.5"_s << u"7.5"_s;
        QTest::addRow("empty") << QString() << QString();
        // This is the largest signed 64-bit value. Adding 100000 would not fit, so the text is
        // expected back as it was.
        QTest::addRow("would overflow") << u"9223372036854775807"_s << u"9223372036854775807"_s;
    }

    void formatUserId()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QCOMPARE(ProfilePageController::formatUserId(source), shown);
    }

    // Each row gives what is stored before the controller exists and the five header values
    // expected from it. A null token or account means that nothing is written for it, which
    // differs from writing an empty one.
    void header_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("idLine");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("coins");
        const QString none;
        QTest::addRow("signed out") << none << none << false << u"点击登录"_s << u"登录后查看个人信息"_s << u"0"_s << u"0"_s;
        QTest::addRow("VIP level 2, no nickname") << u"t"_s << VipAccount << true << u"xinghe"_s << u"ID: 100007 • VIP2"_s << u"1260"_s << u"8888"_s;
        // Only the flag changes here; vipLevel stays 2, so the level alone must not bring up the
        // VIP2 suffix.
        QTest::addRow("not VIP") << u"t"_s << QString(VipAccount).replace(u"\"isVip\":true"_s, u"\"isVip\":false"_s) << true << u"xinghe"_s << u"ID: 100007"_s
                                 << u"1260"_s << u"8888"_s;
        // isVip is still true in this account. The expiry in the past is what has to remove the
        // suffix.
        QTest::addRow("expired VIP") << u"t"_s << QString(VipAccount).replace(u"\"vipLevel\":2"_s, u"\"vipLevel\":2,\"vipExpiry\":\"2001-01-01T00:00:00Z\""_s)
                                     << true << u"xinghe"_s << u"ID: 100007"_s << u"1260"_s << u"8888"_s;
        QTest::addRow("nickname wins") << u"t"_s << QString(VipAccount).replace(u"\"nickname\":\"\""_s, u"\"nickname\":\"星河\""_s) << true << u"星河"_s
                                       << u"ID: 100007 • VIP2"_s << u"1260"_s << u"8888"_s;
        QTest::addRow("empty token is signed out") << QString(u""_s) << VipAccount << false << u"点击登录"_s << u"登录后查看个人信息"_s << u"0"_s << u"0"_s;
        // Being signed in depends on the token alone. With an account that cannot be parsed the
        // page stays signed in and shows the fallback name, an unknown id and zero figures.
        QTest::addRow("unreadable account") << u"t"_s << u"{not json"_s << true << u"Lumora用户"_s << u"ID: 未知"_s << u"0"_s << u"0"_s;
        // The id is a JSON string instead of a number. It is not converted, which would have given
        // 100012; the id line reads as unknown.
        QTest::addRow("wrong type in the account") << u"t"_s << uR"({"id":"12"})"_s << true << u"Lumora用户"_s << u"ID: 未知"_s << u"0"_s << u"0"_s;
        QTest::addRow("token without account") << u"t"_s << none << true << u"Lumora用户"_s << u"ID: 未知"_s << u"0"_s << u"0"_s;
    }

    void header()
    {
        QFETCH(QString, token);
        QFETCH(QString, account);
        QFETCH(bool, signedIn);
        QFETCH(QString, nameLine);
        QFETCH(QString, idLine);
        QFETCH(QString, points);
        QFETCH(QString, coins);
        // Declared before the controller, and therefore destroyed after it.
        TestEnv env;
        pointAtNoService();
        // The null test, not an emptiness test, is what lets a row store an empty token.
        if (!token.isNull()) {
            SessionStore::instance()->setToken(token);
        }
        if (!account.isNull()) {
            PreferenceStore::instance()->setString(u"user_data"_s, account);
        }
        // Capture has to be on before the controller exists: nothing later in this test asks for a
        // refresh, so a failure logged earlier than this would be missed and the wait below would
        // time out.
        Diagnostics::startCapture();
        ProfilePageController controller;
        // The same five comparisons run before and after the refresh. A failing QCOMPARE returns
        // from the lambda only.
        const auto check = [&] {
            QCOMPARE(controller.signedIn(), signedIn);
            QCOMPARE(controller.nameLine(), nameLine);
            QCOMPARE(controller.idLine(), idLine);
            QCOMPARE(controller.pointsText(), points);
            QCOMPARE(controller.coinsText(), coins);
        };
        check();
        // The refresh cannot reach the service (a readable stored account is refreshed and
        // the failure written); what is shown stays.
        if (signedIn && !account.isNull()) {
            // Rows that are signed out or have no account skip this wait. The unreadable accounts
            // do wait, so for them too the failure line has to appear.
            QTRY_VERIFY(!Diagnostics::captured().filter(u"获取VIP信息失败: "_s).isEmpty());
        }
        Diagnostics::stopCapture();
        check();
    }

    // The figure is the length of the stored list: three ids give "3". It must be right as soon as
    // setStringList returns, since no event loop runs between the write and the comparison.
    void favouritesFigureCountsTheStoredFavourites()
    {
        TestEnv env;
        ProfilePageController controller;
        QCOMPARE(controller.favoritesText(), u"0"_s);
        QSignalSpy rebuilt(&controller, &ProfilePageController::figuresChanged);
        PreferenceStore::instance()->setStringList(u"favorites"_s, { u"3"_s, u"8"_s, u"21"_s });
        QCOMPARE(controller.favoritesText(), u"3"_s);
        // How many signals one preference write causes is left open; at least one is required. The
        // count so far is then the base for the exact check on the next signal.
        QVERIFY(rebuilt.size() >= 1);
        const qsizetype before = rebuilt.size();
        // Emitting the service's signal by hand stands for a change in the downloads, without
        // having to run one. It must rebuild the figures exactly once.
        Q_EMIT VelarinApp::instance()->downloadService()->changed();
        QCOMPARE(rebuilt.size(), before + 1);
    }

    // No token is stored, so the row must push no page and post a warning that asks the user to
    // sign in first.
    void realNameNeedsSignIn()
    {
        TestEnv env;
        ProfilePageController controller;
        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        controller.openMenuRow(u"realName"_s);
        QCOMPARE(pushed.size(), 0);
        QCOMPARE(MessageQueue::instance()->text(), u"请先登录后再进行实名认证"_s);
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Warning));
    }

    // These rows open their page without a sign-in: menuRows() stores no token before it taps
    // them.
    void menuRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("screen");
        QTest::addRow("personal info") << u"personalInfo"_s << u"PersonalInfoPage"_s;
        QTest::addRow("invitations") << u"invitation"_s << u"InvitationRewardsPage"_s;
        QTest::addRow("notifications") << u"notifications"_s << u"NotificationSettingsPage"_s;
        QTest::addRow("support") << u"support"_s << u"SupportPage"_s;
        QTest::addRow("more settings") << u"moreSettings"_s << u"MoreSettingsPage"_s;
    }

    void menuRows()
    {
        QFETCH(QString, key);
        QFETCH(QString, screen);
        TestEnv env;
        ProfilePageController controller;
        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        controller.openMenuRow(key);
        QCOMPARE(pushed.size(), 1);
        // The arguments of pushRequested are the id of the request at index 0 and the page's URL
        // at index 1.
        QCOMPARE(pushed.first().at(1).toUrl(), Navigation::instance()->pageUrl(screen));
    }

    // Titles and order are both fixed by this list, so adding, renaming or moving a row means
    // changing it here too. menuRows() is static and needs no controller.
    void menuTitlesInOrder()
    {
        QStringList titles;
        for (const QVariant &row : ProfilePageController::menuRows()) {
            titles.append(row.toMap().value(u"title"_s).toString());
        }
        QCOMPARE(titles,
            QStringList({ u"个人信息"_s, u"实名认证"_s, u"下载管理"_s, u"邀请有礼"_s, u"通知设置"_s, u"青少年模式"_s, u"主题设置"_s, u"帮助与支持"_s,
                u"更多设置"_s, u"关于Lumora游戏平台"_s }));
    }

    // These two rows are answered by signals of the controller, which leaves showing the dialog to
    // whoever listens.
    void dialogsAreAskedFor()
    {
        TestEnv env;
        ProfilePageController controller;
        QSignalSpy theme(&controller, &ProfilePageController::themeOptionsRequested);
        QSignalSpy about(&controller, &ProfilePageController::aboutDialogRequested);
        controller.openMenuRow(u"theme"_s);
        controller.openMenuRow(u"about"_s);
        QCOMPARE(theme.size(), 1);
        QCOMPARE(about.size(), 1);
    }

    // The subtitle is derived from the flag, so it must change with setIsYouthMode.
    void youthModeRow()
    {
        TestEnv env;
        ProfilePageController controller;
        QCOMPARE(controller.youthModeSubtitle(), u"设置使用时长和内容限制"_s);
        controller.setIsYouthMode(true);
        QCOMPARE(controller.youthModeSubtitle(), u"当前已开启青少年模式"_s);
    }

    // Plays a whole sign-in: the tap pushes the login route, the stores are filled as a login
    // would fill them, and closing with true makes the controller read them again. The check just
    // before the close shows that writing to the stores is not enough.
    void signingInFromTheAvatarRereadsTheAccount()
    {
        TestEnv env;
        pointAtNoService();
        ProfilePageController controller;
        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        controller.handleAvatarTap();
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().at(1).toUrl(), Navigation::instance()->routeUrl(u"/login"_s));
        // The id ties the later reportClosed to this push.
        const int id = pushed.first().at(0).toInt();

        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, VipAccount);
        // Closing without a result changes nothing; a result of true re-reads the store.
        QVERIFY(!controller.signedIn());
        Navigation::instance()->reportClosed(id, true);
        // Polled, because the result may reach the controller only once the event loop runs.
        QTRY_VERIFY(controller.signedIn());
        QCOMPARE(controller.nameLine(), u"xinghe"_s);

        // Signed in, the avatar opens the personal information page.
        pushed.clear();
        controller.handleAvatarTap();
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"PersonalInfoPage"_s));
    }

    // The counterpart of the sign-in test: a page closed with an invalid QVariant must not cause a
    // re-read. The token is stored while the page is open, so a re-read would show up as
    // signedIn() turning true.
    void closingWithoutResultKeepsTheHeader()
    {
        TestEnv env;
        ProfilePageController controller;
        QSignalSpy pushed(Navigation::instance(), &Navigation::pushRequested);
        controller.openMenuRow(u"personalInfo"_s);
        SessionStore::instance()->setToken(u"t"_s);
        QSignalSpy changed(&controller, &ProfilePageController::accountChanged);
        Navigation::instance()->reportClosed(pushed.first().at(0).toInt(), QVariant());
        // Gives a result delivered through the event loop its chance to arrive; without this the
        // zero count could simply be too early.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
        QVERIFY(!controller.signedIn());
    }

    // The column closes tells whether the choice asks the sheet to close, and darkAfter gives the
    // theme afterwards. Choosing the theme already in use still closes the sheet, while "system"
    // neither closes it nor changes the theme.
    void themeSheet_data()
    {
        QTest::addColumn<bool>("startDark");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("darkAfter");
        QTest::addRow("light while dark") << true << u"light"_s << true << false;
        QTest::addRow("dark while light") << false << u"dark"_s << true << true;
        QTest::addRow("dark again") << true << u"dark"_s << true << true;
        QTest::addRow("system does nothing") << true << u"system"_s << false << true;
        QTest::addRow("system does nothing in light") << false << u"system"_s << false << false;
    }

    void themeSheet()
    {
        QFETCH(bool, startDark);
        QFETCH(QString, option);
        QFETCH(bool, closes);
        QFETCH(bool, darkAfter);
        TestEnv env;
        // Rows that start dark set nothing and rely on dark being the theme a test begins with.
        // The themeSheetDark() check below would catch a different start.
        if (!startDark) {
            ThemeManager::instance()->setLightTheme();
        }
        ProfilePageController controller;
        QSignalSpy opened(&controller, &ProfilePageController::themeOptionsRequested);
        QSignalSpy closed(&controller, &ProfilePageController::themeSheetCloseRequested);
        controller.openMenuRow(u"theme"_s);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(controller.themeSheetDark(), startDark);

        // The sheet closes first, then the whole program switches.
        bool darkWhenClosing = startDark;
        // Samples the theme at the moment the close request is emitted. It must still be the old
        // one. For "system" no request comes and the variable keeps its initial value, so the
        // comparison below holds there as well.
        connect(&controller, &ProfilePageController::themeSheetCloseRequested, this, [&darkWhenClosing] {
            darkWhenClosing = ThemeManager::instance()->isDarkMode();
        });
        controller.chooseThemeOption(option);
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(darkWhenClosing, startDark);
        QCOMPARE(ThemeManager::instance()->isDarkMode(), darkAfter);
        // A preference that was never written counts as dark, as when "system" is chosen in the
        // starting theme.
        QCOMPARE(PreferenceStore::instance()->getBool(u"app_theme"_s).valueOr(true), darkAfter);
        // What the sheet showed when it opened stays until it opens again.
        QCOMPARE(controller.themeSheetDark(), startDark);
        // Opening the sheet again takes a fresh snapshot of the theme, which now has to match the
        // choice.
        controller.openMenuRow(u"theme"_s);
        QCOMPARE(controller.themeSheetDark(), darkAfter);
    }
};

// A core application without a GUI is enough, since the controller is driven directly and no QML
// is loaded.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
