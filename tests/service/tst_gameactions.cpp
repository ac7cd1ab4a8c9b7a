// The game actions as the detail page and the game card run them, against the local service:
// the access check, the service's refusals, the hand-over to the download service, online
// play, the favourite toggle and the share link.
#include "apiclient.h"
#include "appsettings.h"
#include "downloaditem.h"
#include "downloadservice.h"
#include "favorites.h"
#include "gameaccess.h"
#include "gamecardcontroller.h"
#include "gamedetailcontroller.h"
#include "gameservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "platform.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// Turns the event loop until the task hands over its value, since the network replies it waits for
// are delivered by that loop. QTest::qWaitFor gives up after its default of five seconds, so a
// request that hangs ends in nullopt and a failed check rather than a stuck run.
template<typename T>
std::optional<T> wait(QCoro::Task<T> task)
{
    std::optional<T> value;
    task.then([&value](T v) {
        value = std::move(v);
    });
    if (!QTest::qWaitFor([&value] {
            return value.has_value();
        })) {
        return std::nullopt;
    }
    return value;
}

// The same for a task without a result: true when it finished, false when the five seconds ran
// out. Callers wrap it in QVERIFY, so what they check next is the state after the whole action.
bool run(QCoro::Task<> task)
{
    bool done = false;
    task.then([&done] {
        done = true;
    });
    return QTest::qWaitFor([&done] {
        return done;
    });
}

// Signs in through the local service as `phone` and stores what the account service would.
bool signInAs(const TestEnv &env, const QString &phone)
{
    ApiClient *api = ApiClient::instance();
    // The code has to be requested first: the service issues it here, and the login below must
    // quote it.
    if (!wait(api->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None))) {
        return false;
    }
    // The test reads the code from the running service object, so env.startService() must have
    // been called before signInAs().
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const std::optional<ApiResponse> login = wait(api->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    // A refused login is still a response, so the token has to be looked at as well as the
    // time-out.
    if (!login || login->text("token"_L1).isEmpty()) {
        return false;
    }
    SessionStore::instance()->setToken(login->text("token"_L1));
    // The account goes in as JSON text under the key that storeRecord() also writes; whichever of
    // the two runs last decides what the local check sees.
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login->value("user"_L1).toObject()).toJson()));
    return true;
}

// The account record on this computer, edited to say whatever the test needs.
void storeRecord(const QString &realName, const QDate &birthday)
{
    // An invalid QDate would be written here as an empty birthday, not left out. That is why
    // localRecordRefusals() builds its own text for the row without one.
    const QJsonObject user { { u"id"_s, 3 }, { u"realName"_s, realName }, { u"birthday"_s, birthday.toString(Qt::ISODate) } };
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user).toJson()));
}

// Game 2 of the local catalogue is a download; its installer is swapped for a small one.
Game smallDownload(const QString &url = u"/files/installers/star-rail-setup.exe?size=65536"_s)
{
    // Name and version matter beyond display: handOver() expects them in the file name, as in
    // Star_Rail_1.2.exe. The size text is for show, while the 65536 in the address is the length
    // of the file that arrives, 64 × 1024 bytes.
    Game g;
    g.id = 2;
    g.name = u"Star Rail"_s;
    g.version = u"1.2"_s;
    g.size = u"64 KB"_s;
    g.iconUrl = u"/images/games/2/icon.svg"_s;
    g.downloadUrl = url;
    return g;
}

// Looks through the recorded pushes for the screen's address, which is the signal's second
// argument, so other screens pushed before or after it do not matter.
bool pushedScreen(const QSignalSpy &pushes, const QString &name)
{
    const QUrl url = Navigation::instance()->pageUrl(name);
    for (const QList<QVariant> &push : pushes) {
        if (push.at(1).toUrl() == url) {
            return true;
        }
    }
    return false;
}

// The texts in the order they were posted since the spy was made. The colour travels as the second
// argument, which favoriteToggle() reads directly.
QStringList postedTexts(const QSignalSpy &posted)
{
    QStringList texts;
    for (const QList<QVariant> &message : posted) {
        texts.append(message.at(0).toString());
    }
    return texts;
}
}

// Each test function makes its own TestEnv before it touches the shared instances, and starts the
// local service just where an answer from it is needed. Spies are created before the action they
// watch, because a QSignalSpy records nothing that was emitted earlier.
class TestGameActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and after every data row, when the row's
    // TestEnv has already gone out of scope. Without it a transfer service set up for one row
    // would carry over into the next.
    void cleanup() { DownloadService::resetInstanceForTesting(); }

    // Signed out: the detail page opens the login dialog and asks the service nothing (the
    // address leads nowhere: a request would end in the network failure's message).
    void signedOutOpensTheLoginDialog()
    {
        TestEnv env;
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
        GameDetailController page;
        page.setGame(smallDownload());
        QSignalSpy login(&page, &GameDetailController::loginDialogRequested);
        QSignalSpy limited(&page, &GameDetailController::accessLimitDialogRequested);
        QSignalSpy posted(MessageQueue::instance(), &MessageQueue::posted);
        QVERIFY(run(page.runMain()));
        QCOMPARE(login.size(), 1);
        QVERIFY(limited.isEmpty());
        QVERIFY(posted.isEmpty());
    }

    // What the record on this computer refuses, before any request.
    void localRecordRefusals_data()
    {
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offersVerification");
        const QDate today = QDate::currentDate();
        // Thirty years old, so the missing name alone is what refuses.
        QTest::addRow("no real name: 去认证 offered") << QString() << today.addYears(-30) << GameAccess::VerifyAndAdultMessage << true;
        // The nearest miss at the age limit: the eighteenth birthday is tomorrow, so the person is
        // still 17 today. With the name filled in, verification would not help and is not offered.
        QTest::addRow("18 years ago tomorrow: 确定 only") << u"张三"_s << today.addDays(1).addYears(-18) << GameAccess::AdultOnlyMessage << false;
        QTest::addRow("no birthday counts as age 0") << u"张三"_s << QDate() << GameAccess::AdultOnlyMessage << false;
    }

    void localRecordRefusals()
    {
        QFETCH(QString, realName);
        QFETCH(QDate, birthday);
        QFETCH(QString, message);
        QFETCH(bool, offersVerification);
        TestEnv env;
        // Some token has to be there, or the page would ask for a login before it looked at the
        // record. The service is not started, so the refusal comes from this computer.
        SessionStore::instance()->setToken(u"a-token-the-service-never-issued"_s);
        if (birthday.isValid()) {
            storeRecord(realName, birthday);
        } else {
            // The record leaves the birthday out altogether, which storeRecord() cannot do.
            PreferenceStore::instance()->setString(u"user_data"_s, u"{\"id\":3,\"realName\":\"%1\"}"_s.arg(realName));
        }
        GameDetailController page;
        page.setGame(smallDownload());
        QSignalSpy limited(&page, &GameDetailController::accessLimitDialogRequested);
        QVERIFY(run(page.runMain()));
        QCOMPARE(limited.size(), 1);
        // The signal carries the dialog's text first and then whether it offers the verification
        // button.
        QCOMPARE(limited.first().at(0).toString(), message);
        QCOMPARE(limited.first().at(1).toBool(), offersVerification);
    }

    // A token without an account record: a red message and no dialog.
    void tokenWithoutRecord()
    {
        TestEnv env;
        SessionStore::instance()->setToken(u"a-token"_s);
        GameDetailController page;
        page.setGame(smallDownload());
        QSignalSpy limited(&page, &GameDetailController::accessLimitDialogRequested);
        QSignalSpy login(&page, &GameDetailController::loginDialogRequested);
        QVERIFY(run(page.runMain()));
        // Comparing the whole list also proves that no second message followed.
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"无法获取用户信息，请重新登录"_s });
        QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));
        QVERIFY(limited.isEmpty() && login.isEmpty());
    }

    // The record on this computer is edited to pass; the service's refusal is what counts.
    void serviceRefusals_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qint64>("gameId");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("offersVerification");
        // An empty phone stands for a token the service does not know. The outcome is either
        // "login", "limited" or, for anything else, the exact message expected.
        QTest::addRow("unknown sign-in: login dialog") << QString() << qint64(2) << u"login"_s << false;
        QTest::addRow("unverified account: 去认证 offered") << u"13612345678"_s << qint64(2) << u"limited"_s << true;
        QTest::addRow("minor: access limit without 去认证") << u"13700137000"_s << qint64(2) << u"limited"_s << false;
        QTest::addRow("unknown game: the service's text in red") << u"13800138000"_s << qint64(999999) << u"未找到该游戏"_s << false;
    }

    void serviceRefusals()
    {
        QFETCH(QString, phone);
        QFETCH(qint64, gameId);
        QFETCH(QString, outcome);
        QFETCH(bool, offersVerification);
        TestEnv env;
        env.startService();
        if (phone.isEmpty()) {
            SessionStore::instance()->setToken(u"a-token-the-service-never-issued"_s);
        } else {
            QVERIFY(signInAs(env, phone));
        }
        // This must come after signInAs(), which stores the account's true record under the same
        // key. An adult with a real name passes the local check, so the request really goes out
        // and the service decides.
        storeRecord(u"张三"_s, QDate(1990, 1, 1));
        GameDetailController page;
        Game game = smallDownload();
        // The id is the part that changes for the unknown game; name and address stay valid, so
        // nothing but the id can cause that refusal.
        game.id = gameId;
        page.setGame(game);
        QSignalSpy login(&page, &GameDetailController::loginDialogRequested);
        QSignalSpy limited(&page, &GameDetailController::accessLimitDialogRequested);
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        QVERIFY(run(page.runMain()));
        if (outcome == u"login"_s) {
            QCOMPARE(login.size(), 1);
            QVERIFY(limited.isEmpty());
        } else if (outcome == u"limited"_s) {
            QCOMPARE(limited.size(), 1);
            // The local record is the same in both limited rows, so whether verification is
            // offered can come from the service's answer alone.
            QCOMPARE(limited.first().at(1).toBool(), offersVerification);
            QVERIFY(login.isEmpty());
        } else {
            QCOMPARE(MessageQueue::instance()->texts(), QStringList { outcome });
            QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));
            QVERIFY(login.isEmpty() && limited.isEmpty());
        }
        QVERIFY(pushes.isEmpty());
        // A refused game must not leave an entry in the list of running downloads either.
        QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Downloading).isEmpty());
    }

    // Both screens hand the installer to the download service the same way: the file in the
    // downloads folder under the game's name, the finished entry, the messages, and the
    // download manager 800 ms after the start.
    void handOver_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ending");
        // The characters U+2068 and U+2069 around the name are Unicode isolates: they keep a name
        // written right to left from reordering the rest of the message.
        QTest::addRow("detail page") << false << u"/files/installers/star-rail-setup.exe?size=65536"_s << u"\u2068Star Rail\u2069 下载完成！"_s;
        // The ending is in capitals here on purpose: the saved file is expected to end in
        // lower-case .apk.
        QTest::addRow("game card") << true << u"/files/installers/star-rail.APK?size=65536"_s << u"\u2068Star Rail\u2069 下载完成！"_s;
        // The service answers this address with 404, after access has been granted, so the failure
        // belongs to the transfer and not to the check.
        QTest::addRow("missing installer") << false << u"/files/status/404"_s << u"\u2068Star Rail\u2069 下载失败: Exception: 下载文件不存在"_s;
    }

    void handOver()
    {
        QFETCH(bool, fromCard);
        QFETCH(QString, url);
        QFETCH(QString, ending);
        TestEnv env;
        env.startService();
        // The transfer below then runs on an instance created after this row's environment and
        // service are in place.
        DownloadService::resetInstanceForTesting();
        QVERIFY(signInAs(env, u"13800138000"_s));
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        const Game game = smallDownload(url);
        const bool succeeds = !url.contains(u"status"_s);
        // Blanks in the name become underscores, then come the version and the ending taken from
        // the address: "Star Rail", "1.2" and .APK give Star_Rail_1.2.apk. In the failing row the
        // name serves to check that no such file exists.
        const QString expectedName = url.contains(u".APK"_s) ? u"Star_Rail_1.2.apk"_s : u"Star_Rail_1.2.exe"_s;

        // Both controllers live until the end of the function, because a screen that is destroyed
        // early neither opens the manager nor reports the end of the transfer, as
        // closedScreenOpensNothing() shows.
        GameCardController card;
        GameDetailController page;
        if (fromCard) {
            card.setGame(game);
            QSignalSpy dialog(&card, &GameCardController::downloadDialogRequested);
            // The card needs two steps where the page needs one: runAction() checks access and
            // asks for the dialog, and runDownload() is what confirming that dialog starts.
            QVERIFY(run(card.runAction()));
            QCOMPARE(dialog.size(), 1);
            QVERIFY(run(card.runDownload()));
        } else {
            page.setGame(game);
            QVERIFY(run(page.runMain()));
        }
        // value(0) gives an empty text when nothing was posted, so a missing message shows up as a
        // failed comparison instead of an out-of-range access.
        QCOMPARE(MessageQueue::instance()->texts().value(0), u"开始下载 \u2068Star Rail\u2069"_s);
        QCOMPARE(MessageQueue::instance()->color(), QColor(0x00D68F));
        // The push comes from a timer after the start, so it has to be waited for.
        QTRY_VERIFY(pushedScreen(pushes, u"DownloadManagerPage"_s));

        // The final message marks the end of the transfer; lists and file are read after it, when
        // both are settled. The longer limit leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(MessageQueue::instance()->text(), ending, 15000);
        const QList<DownloadItem> finished = DownloadLists::readOrEmpty(DownloadLists::Completed);
        const QString path = QDir(env.downloadsDir()).filePath(expectedName);
        if (succeeds) {
            QCOMPARE(MessageQueue::instance()->color(), QColor(0x00D68F));
            QCOMPARE(MessageQueue::instance()->actionText(), u"查看"_s);
            QCOMPARE(QFileInfo(path).size(), qint64(65536));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().name, u"Star Rail"_s);
            QCOMPARE(finished.first().size, u"64 KB"_s);
            QCOMPARE(finished.first().icon, u"/images/games/2/icon.svg"_s);
            QCOMPARE(QFileInfo(finished.first().filePath.value_or(QString())).fileName(), expectedName);
            // The id is the start time in milliseconds.
            const qint64 started = finished.first().id.toLongLong();
            // A minute of tolerance covers the run time of the row while still rejecting an id
            // that is a counter or is given in seconds.
            QVERIFY(qAbs(QDateTime::currentMSecsSinceEpoch() - started) < 60'000);
            // "查看" opens the manager once more.
            const qsizetype before = pushes.size();
            MessageQueue::instance()->triggerAction();
            // The comparison is with the count just before, since the manager has already been
            // pushed once by the timer.
            QCOMPARE(pushes.size(), before + 1);
        } else {
            QCOMPARE(MessageQueue::instance()->color(), QColor(0xFF6B6B));
            // A failed transfer leaves nothing under the final name and nothing in the completed
            // list.
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(finished.isEmpty());
        }
    }

    // A screen closed before 800 ms opens no manager, and says nothing when the transfer
    // ends; the transfer itself carries on.
    void closedScreenOpensNothing_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::addRow("detail page") << false;
        QTest::addRow("game card") << true;
    }

    void closedScreenOpensNothing()
    {
        QFETCH(bool, fromCard);
        TestEnv env;
        env.startService();
        DownloadService::resetInstanceForTesting();
        QVERIFY(signInAs(env, u"13800138000"_s));
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        QSignalSpy posted(MessageQueue::instance(), &MessageQueue::posted);
        if (fromCard) {
            // The controller belongs to this block and is destroyed at its end, right after the
            // start and well before the delay has passed.
            auto card = std::make_unique<GameCardController>();
            card->setGame(smallDownload());
            QVERIFY(run(card->runDownload()));
        } else {
            auto page = std::make_unique<GameDetailController>();
            page->setGame(smallDownload());
            QVERIFY(run(page->runMain()));
        }
        // The completed list is the sign to wait for, because with the screen gone no message
        // announces the end.
        QTRY_COMPARE(DownloadLists::readOrEmpty(DownloadLists::Completed).size(), 1);
        // Past the manager's delay, with room to spare.
        QTest::qWait(GameActions::ManagerDelayMs + 400);
        QVERIFY(pushes.isEmpty());
        // Just the start message, which was posted while the screen was still open.
        QCOMPARE(postedTexts(posted), QStringList { u"开始下载 \u2068Star Rail\u2069"_s });
        QVERIFY(QFileInfo::exists(QDir(env.downloadsDir()).filePath(u"Star_Rail_1.2.exe"_s)));
    }

    // Online play: the online game page, or a red message when the game has no address.
    void onlinePlay_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("with an address") << u"https://play.example/snake.html"_s;
        QTest::addRow("without an address") << QString();
    }

    void onlinePlay()
    {
        QFETCH(QString, address);
        TestEnv env;
        env.startService();
        QVERIFY(signInAs(env, u"13800138000"_s));
        GameService *service = VelarinApp::instance()->gameService();
        service->startLoadGames();
        // Both conditions are needed: not loading is also true of a service that has no games yet,
        // and the search below needs a filled list.
        QTRY_VERIFY(!service->isLoading() && service->gameCount() > 0);
        Game game;
        for (const Game &g : service->games()) {
            if (g.isOnlineGame) {
                game = g;
                break;
            }
        }
        // Stops the test if the catalogue held no online game, since the default Game would then
        // be used below.
        QVERIFY(game.id != 0);
        // The rest of the record stays as the service sent it, so the address is the one thing
        // that differs between the rows.
        game.onlineGameUrl = address;
        GameDetailController page;
        page.setGame(game);
        QCOMPARE(page.mainAction(), GameDetailController::Play);
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        QVERIFY(run(page.runMain()));
        if (address.isEmpty()) {
            QVERIFY(pushes.isEmpty());
            QCOMPARE(MessageQueue::instance()->texts(), QStringList { MessageQueue::isolate(game.name) + u" 暂无可用的游戏链接"_s });
        } else {
            QCOMPARE(pushes.size(), 1);
            QCOMPARE(pushes.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"OnlineGamePage"_s));
            // The page receives the whole game in its property map, so the changed address must
            // arrive with it.
            QCOMPARE(pushes.first().at(2).toMap().value(u"game"_s).value<Game>().onlineGameUrl, address);
        }
    }

    // The heart: set from the stored list when the game is known, then only by the toggle,
    // which never adds the id twice.
    void favoriteToggle()
    {
        TestEnv env;
        // Ids are kept as text in the order they were added, so the stored list begins as "3",
        // "7".
        Favorites::add(3);
        Favorites::add(7);
        {
            // Two separate pages, because the heart is read from the list at the moment setGame()
            // is called: game 2 is not in it, game 7 is.
            GameDetailController known;
            known.setGame(smallDownload());
            QVERIFY(!known.isFavorite());
            Game seven = smallDownload();
            seven.id = 7;
            GameDetailController favourite;
            favourite.setGame(seven);
            QVERIFY(favourite.isFavorite());
        }

        GameDetailController page;
        page.setGame(smallDownload());
        QSignalSpy changed(&page, &GameDetailController::isFavoriteChanged);
        QSignalSpy posted(MessageQueue::instance(), &MessageQueue::posted);
        // Another screen made it a favourite meanwhile: the heart was still clear.
        Favorites::add(2);
        // The toggle follows the heart the user sees, not the list, so it adds. As 2 is already
        // stored, the list stays 3, 7, 2 and does not become 3, 7, 2, 2.
        page.toggleFavorite();
        QVERIFY(page.isFavorite());
        QCOMPARE(Favorites::ids(), (QStringList { u"3"_s, u"7"_s, u"2"_s }));
        QCOMPARE(postedTexts(posted), QStringList { u"已添加到收藏"_s });
        QCOMPARE(posted.last().at(1).value<QColor>(), QColor(0x00D68F));

        page.toggleFavorite();
        QVERIFY(!page.isFavorite());
        QCOMPARE(Favorites::ids(), (QStringList { u"3"_s, u"7"_s }));
        QCOMPARE(postedTexts(posted), (QStringList { u"已添加到收藏"_s, u"已取消收藏"_s }));
        QCOMPARE(posted.last().at(1).value<QColor>(), QColor(0xFF6B6B));
        // One signal for each toggle; the add made behind the page's back caused none.
        QCOMPARE(changed.size(), 2);

        page.toggleFavorite();
        QCOMPARE(Favorites::ids(), (QStringList { u"3"_s, u"7"_s, u"2"_s }));
    }

    // "复制链接": the game's name, the platform and an address on the service's origin.
    void copiedLink()
    {
        TestEnv env;
        // The port and the path are there to be told apart: the link keeps the scheme, host and
        // port 8443 but drops /api/v1.
        AppSettings::setApiBaseForTesting(u"https://games.example:8443/api/v1"_s);
        GameDetailController page;
        Game game = smallDownload();
        game.id = 42;
        page.setGame(game);
        QSignalSpy sheet(&page, &GameDetailController::shareSheetRequested);
        // Sharing just asks for the sheet. The clipboard is written by copyLink(), the button on
        // it.
        page.shareGame();
        QCOMPARE(sheet.size(), 1);
        page.copyLink();
        QCOMPARE(Platform::clipboardText(), u"Star Rail - Lumora游戏平台 https://games.example:8443/games/42"_s);
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"链接已复制到剪贴板"_s });
    }

    // Without a Windows installer the button does nothing.
    void unsupportedDoesNothing()
    {
        TestEnv env;
        GameDetailController page;
        Game game = smallDownload();
        // smallDownload() has also set the single download address, yet once this map names
        // platforms, the absence of Windows in it decides.
        game.downloadUrls = QMap<QString, QString> { { u"android"_s, u"https://x/a.apk"_s } };
        page.setGame(game);
        QCOMPARE(page.mainActionLabel(), u"暂不支持本平台"_s);
        QSignalSpy login(&page, &GameDetailController::loginDialogRequested);
        QVERIFY(run(page.runMain()));
        // Nobody is signed in, so an empty spy proves that the platform is looked at before the
        // login.
        QVERIFY(login.isEmpty());
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
    }

    // The grid hands the card another game (a category answer arriving) while its press is
    // being checked: the dialog and the download are still the game that was pressed.
    void cardKeepsThePressedGame()
    {
        TestEnv env;
        env.startService();
        DownloadService::resetInstanceForTesting();
        QVERIFY(signInAs(env, u"13800138000"_s));
        GameCardController card;
        card.setGame(smallDownload());
        QSignalSpy dialog(&card, &GameCardController::downloadDialogRequested);

        // A QCoro task runs at once up to its first suspension, so the access check is under way
        // when this returns, and busy() confirms it.
        QCoro::Task<> press = card.runAction();
        QVERIFY(card.busy());
        Game other = smallDownload(u"/files/installers/other-setup.exe?size=1024"_s);
        other.id = 3;
        other.name = u"Other Game"_s;
        other.size = u"1 KB"_s;
        // No events have been processed since the press, so the answer cannot have been handled
        // before the game changes.
        card.setGame(other);
        // A task can be moved but not copied, so it is handed over to run().
        QVERIFY(run(std::move(press)));

        QCOMPARE(dialog.size(), 1);
        QCOMPARE(dialog.first().at(0).toString(), u"Star Rail"_s);
        QCOMPARE(dialog.first().at(1).toString(), u"64 KB"_s);
        // The card holds the other game by now, but confirming the dialog must still fetch the one
        // the dialog named.
        QVERIFY(run(card.runDownload()));
        QCOMPARE(MessageQueue::instance()->texts().value(0), u"开始下载 \u2068Star Rail\u2069"_s);
        QTRY_COMPARE_WITH_TIMEOUT(DownloadLists::readOrEmpty(DownloadLists::Completed).size(), 1, 15000);
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Completed).first().name, u"Star Rail"_s);
        QVERIFY(QFileInfo::exists(QDir(env.downloadsDir()).filePath(u"Star_Rail_1.2.exe"_s)));
    }
};

// This variant creates a GUI application object, which Qt's clipboard in copiedLink() requires.
QTEST_MAIN(TestGameActions)
#include "tst_gameactions.moc"
