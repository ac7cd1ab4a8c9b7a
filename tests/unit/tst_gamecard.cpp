/*
 * Tests the controller behind a game card: the label and colour of its button, the rating and
 * screen-reader texts, and what pressing the button leads to. The text tests build a Game by hand
 * and compare the resulting strings and values. The action tests first create a TestEnv, then set
 * up the sign-in state through the shared stores, attach signal spies and drive the action
 * coroutine to its end with run(). Where the service must answer, startService() comes before any
 * request. The outcome is read from the spies and the shared message queue.
 */
#include "apiclient.h"
#include "gameaccess.h"
#include "gamecardcontroller.h"
#include "gameservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"
#include "velarinapp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{
Game downloadable(const QString &url = u"https://127.0.0.1:9/setup.exe"_s)
{
    Game g;
    g.id = 1;
    g.name = u"Star Rail"_s;
    g.version = u"1.2"_s;
    g.size = u"1.5 GB"_s;
    g.downloadUrl = url;
    return g;
}

// Puts a sign-in into the shared stores directly, without asking a service. The token is made up:
// it is enough to count as signed in on this computer, but a running service refuses it.
void storeAccount(const QString &realName, const QDate &birthday)
{
    PreferenceStore *store = PreferenceStore::instance();
    SessionStore::instance()->setToken(u"a-token-the-service-never-issued"_s);
    const QJsonObject user { { u"id"_s, 3 }, { u"realName"_s, realName }, { u"birthday"_s, birthday.toString(Qt::ISODate) } };
    store->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user).toJson()));
}

// Turns a coroutine into a blocking call: then() stores the result, and qWaitFor() keeps the event
// loop turning so that a network reply can arrive. An empty optional means that no result came in
// time, so callers must test it before reading the value.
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

// Signs in through the local service as one of its seeded accounts and stores what the account
// service would: the token and the account record.
bool signInAs(const TestEnv &env, const QString &phone)
{
    ApiClient *api = ApiClient::instance();
    if (!wait(api->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None))) {
        return false;
    }
    // The code has been issued once the send-code request has finished, which is why that request
    // is awaited first. It is read straight from the service object, in place of the text message
    // a user would get.
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const std::optional<ApiResponse> login = wait(api->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    if (!login || login->text("token"_L1).isEmpty()) {
        return false;
    }
    SessionStore::instance()->setToken(login->text("token"_L1));
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login->value("user"_L1).toObject()).toJson()));
    return true;
}

// Reloads the shared catalogue and returns the first game the predicate accepts. A timeout and a
// catalogue without a match both give a default Game, whose id is 0, so callers can check the id
// before relying on the game.
Game fromCatalogue(const std::function<bool(const Game &)> &wanted)
{
    GameService *service = VelarinApp::instance()->gameService();
    service->startLoadGames();
    if (!QTest::qWaitFor([service] {
            // A load that ends with no games keeps this condition false, so it runs into the
            // timeout.
            return !service->isLoading() && service->gameCount() > 0;
        })) {
        return {};
    }
    for (const Game &game : service->games()) {
        if (wanted(game)) {
            return game;
        }
    }
    return {};
}

// Counterpart of wait() for a coroutine without a result, so a flag marks its end. Returns false
// on timeout. The tests look at their spies after this returns, when the whole action has
// finished; otherwise a check that nothing was emitted would prove little.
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
}

class TestGameCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actionButton_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<bool>("windowsInMap");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::addRow("online, even without an address") << true << QString() << false << u"立即试玩"_s << QColor(0x00D68F);
        QTest::addRow("one URL for all platforms") << false << u"https://x/a.exe"_s << false << u"下载"_s << QColor(0x6C5CE7);
        // With true in the third column the game gets a per-platform map holding just an android
        // entry. The map takes precedence: the general .exe address is not used as a fallback for
        // a platform the map leaves out.
        QTest::addRow("map without windows") << false << u"https://x/a.exe"_s << true << u"暂不支持本平台"_s << QColor(0x9E9E9E);
        QTest::addRow("no address at all") << false << QString() << false << u"暂不支持本平台"_s << QColor(0x9E9E9E);
    }

    void actionButton()
    {
        QFETCH(bool, online);
        QFETCH(QString, downloadUrl);
        QFETCH(bool, windowsInMap);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        Game g = downloadable(downloadUrl);
        g.isOnlineGame = online;
        if (windowsInMap) {
            g.downloadUrls = QMap<QString, QString> { { u"android"_s, u"https://x/a.apk"_s } };
        }
        GameCardController card;
        card.setGame(g);
        QCOMPARE(card.actionLabel(), label);
        QCOMPARE(card.actionColor(), color);
    }

    void rating_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fill");
        // The fill is the rating divided by five and held between 0 and 1: 4.5 / 5 = 0.9, while
        // 7.0 / 5 = 1.4 becomes 1.0. The text is not clamped, so 7.0 and -2.0 are still written as
        // they are.
        QTest::addRow("whole") << 4.0 << u"4.0"_s << 0.8;
        QTest::addRow("half") << 4.5 << u"4.5"_s << 0.9;
        QTest::addRow("shortest form") << 3.75 << u"3.75"_s << 0.75;
        QTest::addRow("zero") << 0.0 << u"0.0"_s << 0.0;
        QTest::addRow("above five draws five stars") << 7.0 << u"7.0"_s << 1.0;
        QTest::addRow("negative draws none") << -2.0 << u"-2.0"_s << 0.0;
        // NaN compares false with every number, so range checks alone do not settle it. Both
        // functions have to treat it as zero.
        QTest::addRow("not a number draws none") << std::numeric_limits<double>::quiet_NaN() << u"0.0"_s << 0.0;
    }

    void rating()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QFETCH(double, fill);
        QCOMPARE(Game::formatRating(rating), text);
        QCOMPARE(Game::starFraction(rating), fill);
    }

    // What a screen reader says of a card stays usable whatever name the service sends: the
    // name cleaned and cut, and the category, rating, size and action always said.
    void accessibleTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        const QString longName = QString(500, u'龙');
        QTest::addRow("plain") << u"Star Rail"_s << u"Star Rail"_s;
        QTest::addRow("empty") << QString() << u"未命名游戏"_s;
        QTest::addRow("only white space and controls") << u" \t\n\u0007\u200b "_s << u"未命名游戏"_s;
        QTest::addRow("trimmed, inner runs made one space") << u"  星穹\n\t 铁道  "_s << u"星穹 铁道"_s;
        // The escape character goes but the printable [31m after it stays, since single characters
        // are dropped rather than whole terminal sequences. The _s literal keeps its length, so
        // the embedded null does not end the name early.
        QTest::addRow("control characters dropped") << u"Star\u0000\u0008\u001b[31mRail\u007f\u202e"_s << u"Star[31mRail"_s;
        // The limit of 40 counts UTF-16 units and includes the ellipsis: 39 characters plus the
        // ellipsis make 40.
        QTest::addRow("500 characters cut with an ellipsis") << longName << QString(39, u'龙') + u'…';
        QTest::addRow("exactly the limit is kept") << QString(40, u'a') << QString(40, u'a');
        // The name has 38 + 3 * 2 = 44 units. Keeping 39 would take half of the first emoji, so
        // the cut moves back to 38 and the result is 39 units long.
        QTest::addRow("cut never splits a surrogate pair") << QString(38, u'a') + u"😀😀😀"_s << QString(38, u'a') + u'…';
    }

    void accessibleTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        Game g = downloadable();
        g.name = name;
        g.category = u"RPG"_s;
        g.rating = 4.5;
        GameCardController card;
        card.setGame(g);
        QCOMPARE(card.accessibleName(), spoken);
        QVERIFY(card.accessibleName().size() <= 40);
        const QString description = card.accessibleDescription();
        QVERIFY2(description.contains(g.cardLabel()), qPrintable(description));
        QVERIFY2(description.contains(u"4.5"_s), qPrintable(description));
        QVERIFY2(description.contains(u"1.5 GB"_s), qPrintable(description));
        QVERIFY2(description.contains(card.actionLabel()), qPrintable(description));
        QVERIFY2(!description.contains(u'\n'), qPrintable(description));
        // The action button says what it does and to which game.
        QCOMPARE(card.actionDescription(), card.actionLabel() + u"："_s + spoken);
    }

    // Signed out: a message, no dialog, and no request.
    void signedOutGetsAMessage()
    {
        TestEnv env;
        GameCardController card;
        card.setGame(downloadable());
        // A spy records from its construction on, so both must exist before the action runs.
        QSignalSpy dialogs(&card, &GameCardController::downloadDialogRequested);
        QSignalSpy login(&card, &GameCardController::loginDialogRequested);
        QVERIFY(run(card.runAction()));
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"请先登录"_s });
        QCOMPARE(MessageQueue::instance()->color(), QColor(0xFCAC12));
        QVERIFY(dialogs.isEmpty());
        QVERIFY(login.isEmpty());
    }

    void localRecordRefusals_data()
    {
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("message");
        const QDate today = QDate::currentDate();
        // On 10 June 2024 this gives 11 June 2006, so the player is still 17 for one more day. A
        // check that compared the years alone would let this birthday pass.
        QTest::addRow("18 years ago tomorrow") << u"张三"_s << today.addDays(1).addYears(-18) << GameAccess::AdultOnlyMessage;
        QTest::addRow("adult without real name") << QString() << today.addYears(-30) << GameAccess::VerifyAndAdultMessage;
    }

    void localRecordRefusals()
    {
        QFETCH(QString, realName);
        QFETCH(QDate, birthday);
        QFETCH(QString, message);
        TestEnv env;
        storeAccount(realName, birthday);
        GameCardController card;
        card.setGame(downloadable());
        QSignalSpy verification(&card, &GameCardController::verificationDialogRequested);
        QVERIFY(run(card.runAction()));
        QCOMPARE(verification.size(), 1);
        QCOMPARE(verification.first().at(0).toString(), message);
    }

    // The record on this computer says adult and verified, but the service does not know the
    // sign-in: the service's refusal wins and the login dialog opens.
    void serviceHasTheLastWord()
    {
        TestEnv env;
        env.startService();
        // Turning eighteen today already counts as adult, so the local check passes and the action
        // gets as far as the service.
        storeAccount(u"张三"_s, QDate::currentDate().addYears(-18));
        GameCardController card;
        card.setGame(downloadable());
        QSignalSpy download(&card, &GameCardController::downloadDialogRequested);
        QSignalSpy login(&card, &GameCardController::loginDialogRequested);
        QVERIFY(run(card.runAction()));
        QCOMPARE(login.size(), 1);
        QVERIFY(download.isEmpty());

        Game online = downloadable();
        online.isOnlineGame = true;
        online.onlineGameUrl = u"https://play.example/x"_s;
        card.setGame(online);
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        QVERIFY(run(card.runAction()));
        // The spy still holds the first signal, so 2 means one more login request, this time for
        // the online game.
        QCOMPARE(login.size(), 2);
        QVERIFY(pushes.isEmpty());
    }

    // A signed-in adult whom the service knows: the download dialog, or the online game page.
    void serviceAllowsAVerifiedAdult()
    {
        TestEnv env;
        env.startService();
        QVERIFY(signInAs(env, u"13800138000"_s));
        GameCardController card;
        card.setGame(fromCatalogue([](const Game &g) {
            return !g.isOnlineGame && g.hasPlatformDownloadUrl();
        }));
        QVERIFY(card.game().id != 0);
        QSignalSpy download(&card, &GameCardController::downloadDialogRequested);
        QVERIFY(run(card.runAction()));
        QCOMPARE(download.size(), 1);

        card.setGame(fromCatalogue([](const Game &g) {
            return g.isOnlineGame && !g.onlineGameUrlText().isEmpty();
        }));
        QVERIFY(card.game().id != 0);
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        QVERIFY(run(card.runAction()));
        QCOMPARE(pushes.size(), 1);
        // The push signal carries the page address as its second argument and the page's
        // properties as its third; the game travels in those properties under the key game.
        QCOMPARE(pushes.first().at(1).toUrl(), Navigation::instance()->pageUrl(u"OnlineGamePage"_s));
        QCOMPARE(pushes.first().at(2).toMap().value(u"game"_s).value<Game>().id, card.game().id);
    }

    // The service's refusal of a minor, although the record on this computer was edited to
    // claim an adult: the access-limit dialog with the service's words.
    void serviceRefusesAMinorWhateverTheRecordSays()
    {
        TestEnv env;
        env.startService();
        QVERIFY(signInAs(env, u"13700137000"_s));
        PreferenceStore *store = PreferenceStore::instance();
        // Must follow signInAs(), which writes this record. Just the birthday is replaced; the
        // token stays the one the service issued, so the service still recognises the real
        // account.
        QJsonObject edited = QJsonDocument::fromJson(store->getString(u"user_data"_s).value().toUtf8()).object();
        edited.insert(u"birthday"_s, u"1990-01-01"_s);
        store->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(edited).toJson()));
        GameCardController card;
        card.setGame(fromCatalogue([](const Game &g) {
            return !g.isOnlineGame && g.hasPlatformDownloadUrl();
        }));
        QSignalSpy limited(&card, &GameCardController::accessLimitDialogRequested);
        QSignalSpy download(&card, &GameCardController::downloadDialogRequested);
        QVERIFY(run(card.runAction()));
        QVERIFY(download.isEmpty());
        QCOMPARE(limited.size(), 1);
        QVERIFY(!limited.first().at(0).toString().isEmpty());
    }

    // Without a Windows installer the button does nothing at all.
    void unsupportedDoesNothing()
    {
        TestEnv env;
        GameCardController card;
        Game g = downloadable(QString());
        card.setGame(g);
        // No account is stored here, and a signed-out player with a downloadable game does get a
        // message. The empty queue therefore shows that platform support is checked before
        // sign-in.
        QVERIFY(run(card.runAction()));
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGameCard)
#include "tst_gamecard.moc"
