/*
 * Checks how an online game is handed to the browser, how the list page's header collapses, and
 * how the list fills from the catalogue. The hand-over tests put a fake launcher into Platform,
 * give OnlineGamePageController a game and compare the log, the error text, the launches and the
 * delayed close request. The catalogue test runs a LocalService on a temporary games file and
 * points AppSettings at it before the shared GameService loads.
 */
#include "appsettings.h"
#include "diagnostics.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "localservice.h"
#include "onlinegamepagecontroller.h"
#include "onlinegamespagecontroller.h"
#include "platform.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The optional address lets a test tell a game without an address from one whose address is empty.
Game playable(const std::optional<QString> &url)
{
    Game g;
    g.id = 5;
    g.name = u"跳一跳"_s;
    g.isOnlineGame = true;
    g.onlineGameUrl = url;
    return g;
}

// Replaces the browser; records what would have been opened.
struct FakeLauncher
{
    explicit FakeLauncher(bool answer)
    {
        // The function holds this pointer, so the launcher object has to stay in place for as long
        // as it is installed.
        Platform::setLauncherForTesting([this, answer](Platform::LaunchKind kind, const QUrl &url) {
            // Launches of another kind get the same answer but are not recorded, so the count in
            // the tests covers addresses alone.
            if (kind == Platform::LaunchKind::Url) {
                opened.append(url);
            }
            return answer;
        });
    }
    // Takes the function out before the list it appends to is destroyed.
    ~FakeLauncher() { Platform::setLauncherForTesting({}); }
    QList<QUrl> opened;
};
}

class TestOnlineGame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handOver_data()
    {
        // A QVariant because a row must be able to hold no value at all: QVariant() is invalid and
        // means no address, QVariant(QString()) is valid and means an empty one.
        QTest::addColumn<QVariant>("url");
        QTest::addColumn<bool>("launcherAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("launches");
        QTest::addRow("no address") << QVariant() << true << u"游戏链接无效"_s << QStringList { u"游戏链接为空或null"_s } << 0;
        QTest::addRow("empty address") << QVariant(QString()) << true << u"游戏链接无效"_s << QStringList { u"游戏链接为空或null"_s } << 0;
        QTest::addRow("launcher says no") << QVariant(u"https://play.example/jump"_s) << false << u"无法打开游戏链接"_s
                                          << QStringList { u"尝试打开URL: https://play.example/jump"_s, u"无法启动URL: https://play.example/jump"_s } << 1;
        // Only web addresses are handed on: an address from the server never runs a file.
        QTest::addRow("file address") << QVariant(u"file:///usr/bin/xterm"_s) << true << u"无法打开游戏链接"_s
                                      << QStringList { u"尝试打开URL: file:///usr/bin/xterm"_s, u"无法启动URL: file:///usr/bin/xterm"_s } << 0;
        // QUrl reads this text as a relative path with an empty scheme, so it parses, yet the
        // launcher is not asked.
        QTest::addRow("no scheme") << QVariant(u"play.example/jump"_s) << true << u"无法打开游戏链接"_s
                                   << QStringList { u"尝试打开URL: play.example/jump"_s, u"无法启动URL: play.example/jump"_s } << 0;
        QTest::addRow("opened") << QVariant(u"https://play.example/jump?level=2"_s) << true << QString()
                                << QStringList { u"尝试打开URL: https://play.example/jump?level=2"_s, u"成功打开浏览器"_s } << 1;
    }

    void handOver()
    {
        QFETCH(QVariant, url);
        QFETCH(bool, launcherAnswer);
        QFETCH(QString, error);
        QFETCH(QStringList, lines);
        QFETCH(int, launches);
        TestEnv env;
        FakeLauncher launcher(launcherAnswer);
        OnlineGamePageController page;
        page.setGame(playable(url.isValid() ? std::optional(url.toString()) : std::nullopt));
        QSignalSpy close(&page, &OnlineGamePageController::closeRequested);
        Diagnostics::startCapture();
        page.openInBrowser();
        // The whole log is compared, so an additional or missing line fails the row too.
        QCOMPARE(Diagnostics::stopCapture(), lines);
        QCOMPARE(page.errorMessage(), error);
        QCOMPARE(launcher.opened.size(), launches);
        if (error.isEmpty()) {
            QCOMPARE(launcher.opened.first(), QUrl(url.toString()));
            // The close request comes with a delay: right after the launch there must be none, and
            // then exactly one.
            QVERIFY(close.isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(close.size(), 1, 3000);
        } else {
            // Waits 300 ms beyond the close delay, so a close request wrongly scheduled after a
            // failure would still be caught.
            QVERIFY(!close.wait(OnlineGamePageController::CloseDelayMs + 300));
        }
    }

    // An address that does not parse shows the error panel with the parser's reason.
    void unparsableAddress()
    {
        TestEnv env;
        FakeLauncher launcher(true);
        OnlineGamePageController page;
        // The bracket of the IPv6 host is not closed, which makes the address invalid for QUrl.
        page.setGame(playable(u"http://[::1"_s));
        Diagnostics::startCapture();
        page.openInBrowser();
        const QStringList lines = Diagnostics::stopCapture();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith(u"打开浏览器时出错: "_s));
        QVERIFY(page.errorMessage().startsWith(u"打开游戏失败: "_s));
        // Longer than the bare prefix, which shows that a reason follows it.
        QVERIFY(page.errorMessage().size() > QStringLiteral("打开游戏失败: ").size());
        QVERIFY(launcher.opened.isEmpty());
    }

    // A retry that works keeps the earlier error on screen; the page still closes.
    void retryKeepsTheEarlierError()
    {
        TestEnv env;
        bool answer = false;
        // The variable is captured by reference, so changing it between the two tries changes the
        // launcher's answer. The function must be taken out again before the variable goes out of
        // scope.
        Platform::setLauncherForTesting([&answer](Platform::LaunchKind, const QUrl &) {
            return answer;
        });
        OnlineGamePageController page;
        page.setGame(playable(u"https://play.example/jump"_s));
        QSignalSpy close(&page, &OnlineGamePageController::closeRequested);
        page.openInBrowser();
        QCOMPARE(page.errorMessage(), u"无法打开游戏链接"_s);
        answer = true;
        page.openInBrowser();
        QCOMPARE(page.errorMessage(), u"无法打开游戏链接"_s);
        QTRY_COMPARE_WITH_TIMEOUT(close.size(), 1, 3000);
        Platform::setLauncherForTesting({});
    }

    void headerRatio()
    {
        // The ratio is linear between the heights 56 and 200: at 128 it is (128 - 56) / (200 - 56)
        // = 72 / 144 = 0.5.
        QCOMPARE(OnlineGamesPageController::expansionRatio(200), 1.0);
        QCOMPARE(OnlineGamesPageController::expansionRatio(56), 0.0);
        QCOMPARE(OnlineGamesPageController::expansionRatio(128), 0.5);
        // The limit belongs to the collapsed side: the title shows at 0.5 and is gone at 0.51.
        QVERIFY(OnlineGamesPageController::collapsedTitleVisible(0.5));
        QVERIFY(!OnlineGamesPageController::collapsedTitleVisible(0.51));
    }

    // The list follows the shared catalogue: empty before it loads, the online games after.
    void listFollowsTheCatalogue()
    {
        TestEnv env;
        QTemporaryDir dir;
        QFile file(dir.filePath(u"games.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first game has no isOnlineGame key and must be left out; that is why the page later
        // counts 1 game, the one with id 2.
        file.write(QJsonDocument(
            QJsonArray { QJsonObject { { u"id"_s, 1 }, { u"name"_s, u"甲"_s } },
                QJsonObject { { u"id"_s, 2 }, { u"name"_s, u"乙"_s }, { u"isOnlineGame"_s, true }, { u"onlineGameUrl"_s, u"https://play.example/2"_s } } })
                       .toJson());
        // Closing flushes the buffered JSON, so the service finds the complete file.
        file.close();
        LocalService::Options options;
        options.gamesFile = file.fileName().toStdString();
        LocalService service(options);
        QVERIFY(service.start() > 0);
        AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));

        OnlineGamesPageController page;
        QVERIFY(page.isEmpty());
        QCOMPARE(page.countText(), u"0 款精品在线游戏"_s);
        // The page itself is not told to load. The shared service loads, and the page has to
        // notice.
        VelarinApp::instance()->gameService()->startLoadGames();
        QTRY_VERIFY(!page.isEmpty());
        QCOMPARE(page.countText(), u"1 款精品在线游戏"_s);
        QCOMPARE(page.model()->games().first().id, 2);
        service.stop();
    }
};

QTEST_GUILESS_MAIN(TestOnlineGame)
#include "tst_onlinegame.moc"
