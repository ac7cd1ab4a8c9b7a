/*
 * Drives AuthService through sending a code, phone login, account recovery, account deletion and
 * fetching the account, and checks both the returned value and the signed-in state left behind.
 * That state has two halves, the token in SessionStore and the user_data string in
 * PreferenceStore, both reached through process-wide singletons. Normal flows run against
 * LocalService, whose codes the tests read back; odd answers come from FakeService, which gives
 * one fixed status and body and records what it was asked. The service has to be running and set
 * as the API base before the first request. Each call is run to its end by await, on the event
 * loop that FakeService also answers from.
 */
#include "appsettings.h"
#include "authservice.h"
#include "diagnostics.h"
#include "localservice.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"
#include "tst_authservice_fake.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountTest;

namespace
{
PreferenceStore *store()
{
    return PreferenceStore::instance();
}

// Writes both halves of the signed-in state directly, without a login, so that FakeService has no
// requests on record yet and the test picks the token. The username in the record is the marker
// that signedInStateKept looks for.
void storeSignedIn(const QString &token = u"stored-token"_s)
{
    SessionStore::instance()->setToken(token);
    store()->setString(u"user_data"_s, u"{\"id\":5,\"username\":\"kept\"}"_s);
}

// Needs the token and the marker from storeSignedIn together. A missing user_data reads as an
// empty string, which doesn't contain the marker, so it counts as not kept.
bool signedInStateKept()
{
    return SessionStore::instance()->token().has_value() && store()->getString(u"user_data"_s).valueOr({}).contains(u"kept"_s);
}

// Reads the code out of the running service in place of receiving an SMS, so it belongs after
// sendVerificationCode for the same number.
QString codeFor(LocalService *service, const QString &phone)
{
    return QString::fromStdString(service->lastSmsCode(phone.toStdString()));
}

// FakeService labels this as application/json unless told otherwise, so in most uses only parsing
// reveals that it isn't JSON.
const QByteArray HtmlPage = "<html><body><h1>502 Bad Gateway</h1></body></html>";
}

// Qt Test calls a slot once, or once per row if a slot of the same name ending in _data supplies
// rows. The slots that touch the stores or the network each build their own TestEnv and don't rely
// on what another slot left.
class AuthServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on the edges of the rule: second digit 3 and 9 pass while 2 fails, and ten and
    // twelve digits fail on either side of the valid eleven.
    void phonePattern_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::addRow("1 then 3") << u"13800138000"_s << true;
        QTest::addRow("1 then 9") << u"19912345678"_s << true;
        QTest::addRow("1 then 2") << u"12800138000"_s << false;
        QTest::addRow("ten digits") << u"1380013800"_s << false;
        QTest::addRow("twelve digits") << u"138001380001"_s << false;
        QTest::addRow("country code") << u"+8613800138000"_s << false;
        QTest::addRow("leading blank") << u" 13800138000"_s << false;
        // In a regular expression, $ also matches just before a final line break, so a pattern
        // anchored only with ^ and $ would let this one through.
        QTest::addRow("trailing line break") << u"13800138000\n"_s << false;
        // These are digits to Unicode, so a check built on QChar::isDigit would accept them. Only
        // ASCII digits count.
        QTest::addRow("full-width digits") << u"１３８００１３８０００"_s << false;
    }

    void phonePattern()
    {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(AuthService::isValidPhoneNumber(phone), valid);
    }

    // Takes one number through a refused resend, a wrong code and then the right one. The order
    // matters: the refused resend and the wrong attempt must both leave the first code usable,
    // since that code signs in at the end.
    void signInWithTheIssuedCode()
    {
        TestEnv env;
        env.startService();
        AuthService auth;
        const QString phone = u"13600136000"_s;

        QVariantMap sent = await(auth.sendVerificationCode(phone));
        QCOMPARE(sent.value(u"success"_s).toBool(), true);
        QCOMPARE(sent.value(u"message"_s).toString(), u"验证码已发送"_s);
        // The service's 429 text reaches the page unchanged.
        sent = await(auth.sendVerificationCode(phone));
        QCOMPARE(sent.value(u"success"_s).toBool(), false);
        QVERIFY2(sent.value(u"error"_s).toString().startsWith(u"验证码发送过于频繁，请"_s), qPrintable(sent.value(u"error"_s).toString()));

        const QString code = codeFor(env.service(), phone);
        QCOMPARE(code.size(), 6);
        // Makes sure the wrong code can't be right by chance: it is 000000 unless that was issued,
        // in which case it is 111111.
        const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
        QVariantMap login = await(auth.phoneLogin(phone, wrong));
        QCOMPARE(login.value(u"success"_s).toBool(), false);
        QCOMPARE(login.value(u"error"_s).toString(), u"验证码错误"_s);
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!store()->contains(u"user_data"_s));

        // Output is collected in two ways during the successful login, the call that receives the
        // token: by Diagnostics and by a Qt message handler.
        Diagnostics::startCapture();
        QList<QString> messages;
        // qInstallMessageHandler takes a plain function pointer, and a lambda converts to one only
        // if it captures nothing. The static pointer lets it reach the local list, and the
        // previous handler is put back before that list goes out of scope.
        static QList<QString> *sink = nullptr;
        sink = &messages;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            sink->append(text);
        });
        // Turns on every level of the lumora categories, so that debug lines which are normally
        // silent are searched for the token too.
        QLoggingCategory::setFilterRules(u"lumora.*=true"_s);
        login = await(auth.phoneLogin(phone, code));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
        const QStringList lines = Diagnostics::stopCapture();

        QCOMPARE(login.value(u"success"_s).toBool(), true);
        QCOMPARE(login.value(u"user"_s).toMap().value(u"phone"_s).toString(), phone);
        QVERIFY(AuthService::isLoggedIn());
        const QString token = SessionStore::instance()->token().value_or(QString());
        // The length also gives the searches below their meaning: contains() is true for an empty
        // string, and a very short token could turn up in a line by coincidence.
        QVERIFY(token.size() >= 32);
        const std::optional<QJsonObject> saved = AuthService::getSavedUserData();
        QVERIFY(saved);
        QCOMPARE(saved->value("phone"_L1).toString(), phone);

        // The token is in no console line and not in the preference file.
        for (const QString &line : lines + messages) {
            QVERIFY2(!line.contains(token), qPrintable(line));
        }
        // The file is read only after pending writes have ended, so a late write can't put the
        // token there after the check.
        SessionStore::instance()->waitForCredentialWrites();
        QFile file(store()->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(token.toUtf8()));

        // The token stored by the login has to work for a request of its own and lead back to the
        // same number.
        const std::optional<User> me = await(auth.fetchCurrentUser());
        QVERIFY(me);
        QCOMPARE(me->phone, phone);
        QVERIFY(me->id > 0);
    }

    // Covers the whole round trip: sign in, ask for deletion, get refused at the next login,
    // recover, sign in again. The deletion and the recovery use separate AuthService objects, so
    // the second one learns of the pending deletion only from the refused login.
    void pendingDeletionThenRecoveryThenTheSameCodeSignsIn()
    {
        TestEnv env;
        // Codes of one number come at most once a minute; this service's clock can move on.
        std::atomic<qint64> skippedSeconds = 0;
        LocalService::Options options;
        // The lambda keeps a reference, so skippedSeconds is declared before the service and
        // outlives it. Being atomic, it can be changed here even while another thread reads the
        // clock.
        options.clock = [&skippedSeconds] {
            return std::chrono::system_clock::now() + std::chrono::seconds(skippedSeconds.load());
        };
        LocalService service(options);
        QVERIFY(service.start() > 0);
        AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));
        const QString phone = u"13500135000"_s;
        {
            AuthService auth;
            await(auth.sendVerificationCode(phone));
            QVERIFY(await(auth.phoneLogin(phone, codeFor(&service, phone))).value(u"success"_s).toBool());
            const QVariantMap deleted = await(auth.requestAccountDeletion());
            QCOMPARE(deleted.value(u"success"_s).toBool(), true);
            QVERIFY(deleted.value(u"message"_s).toString().contains(u"7天"_s));
            // Signed out before the result arrived.
            QVERIFY(!AuthService::isLoggedIn());
            QVERIFY(!store()->contains(u"user_data"_s));
        }

        // A page that never saw a refusal has nothing to recover with.
        AuthService other;
        QCOMPARE(await(other.recoverAccount()).value(u"error"_s).toString(), u"User not authenticated"_s);

        // Just past the one-minute limit. Without the jump the next sendVerificationCode would be
        // refused, as the second one in signInWithTheIssuedCode is.
        skippedSeconds = 61;
        AuthService auth;
        QVERIFY(await(auth.sendVerificationCode(phone)).value(u"success"_s).toBool());
        const QString code = codeFor(&service, phone);
        QVariantMap login = await(auth.phoneLogin(phone, code));
        // The whole map is compared, so an additional key, such as the recovery token itself,
        // would fail the test. The token shows only through hasRecoveryToken.
        QCOMPARE(login, (QVariantMap { { u"success"_s, false }, { u"error"_s, u"ACCOUNT_PENDING_DELETION"_s } }));
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!store()->contains(u"user_data"_s));
        QVERIFY(auth.hasRecoveryToken());

        const QVariantMap recovered = await(auth.recoverAccount());
        QCOMPARE(recovered.value(u"success"_s).toBool(), true);
        QCOMPARE(recovered.value(u"message"_s).toString(), u"账号已恢复"_s);
        QVERIFY(!auth.hasRecoveryToken());
        // Recovery lifts the deletion but doesn't sign in; that takes another login.
        QVERIFY(!AuthService::isLoggedIn());

        // No new code is requested here: the clock hasn't moved since the last one, so a resend
        // would hit the limit. The refused login must therefore not have used up the code.
        login = await(auth.phoneLogin(phone, code));
        QCOMPARE(login.value(u"success"_s).toBool(), true);
        QVERIFY(AuthService::isLoggedIn());
        service.stop();
    }

    // An expired recovery token has to fail once at the service and be forgotten in the same step.
    // The second attempt then finds neither a recovery token nor a session and ends with the text
    // for a user who isn't signed in.
    void expiredRecoveryTokenIsDropped()
    {
        TestEnv env;
        std::atomic<qint64> skippedSeconds = 0;
        LocalService::Options options;
        options.clock = [&skippedSeconds] {
            return std::chrono::system_clock::now() + std::chrono::seconds(skippedSeconds.load());
        };
        LocalService service(options);
        QVERIFY(service.start() > 0);
        AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));
        const QString phone = u"13500135001"_s;
        AuthService auth;
        await(auth.sendVerificationCode(phone));
        QVERIFY(await(auth.phoneLogin(phone, codeFor(&service, phone))).value(u"success"_s).toBool());
        QVERIFY(await(auth.requestAccountDeletion()).value(u"success"_s).toBool());
        skippedSeconds = 61;
        await(auth.sendVerificationCode(phone));
        QCOMPARE(await(auth.phoneLogin(phone, codeFor(&service, phone))).value(u"error"_s).toString(), u"ACCOUNT_PENDING_DELETION"_s);
        QVERIFY(auth.hasRecoveryToken());

        // Recovery tokens live ten minutes.
        skippedSeconds = 61 + 11 * 60;
        const QVariantMap late = await(auth.recoverAccount());
        QCOMPARE(late.value(u"success"_s).toBool(), false);
        QVERIFY(!auth.hasRecoveryToken());
        QCOMPARE(await(auth.recoverAccount()).value(u"error"_s).toString(), u"User not authenticated"_s);
        service.stop();
    }

    // The refusal comes from the local service itself and not from a canned answer. Both the token
    // and the saved user must be gone afterwards.
    void unauthorisedCurrentAccountSignsOut()
    {
        TestEnv env;
        env.startService();
        storeSignedIn(u"not-a-token-the-service-issued"_s);
        AuthService auth;
        QVERIFY(!await(auth.fetchCurrentUser()));
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!store()->contains(u"user_data"_s));
    }

    // The canned answer is a success, so the two error maps can only come from a check made before
    // sending. The empty request list confirms that for all three calls.
    void withoutTokenNothingIsSent()
    {
        TestEnv env;
        FakeService fake(200, json("{'success': true, 'message': 'ok'}"));
        AuthService auth;
        QCOMPARE(await(auth.recoverAccount()), (QVariantMap { { u"success"_s, false }, { u"error"_s, u"User not authenticated"_s } }));
        QCOMPARE(await(auth.requestAccountDeletion()), (QVariantMap { { u"success"_s, false }, { u"error"_s, u"User not authenticated"_s } }));
        QVERIFY(!await(auth.fetchCurrentUser()));
        QVERIFY(fake.requests.isEmpty());
    }

    void requestsAsTheServiceExpectsThem()
    {
        TestEnv env;
        FakeService fake(200, json("{'success': true, 'message': 'done'}"));
        AuthService auth;
        await(auth.sendVerificationCode(u"13800138000"_s));
        // Stored only after the code request, which therefore goes out without an Authorization
        // header. No login was refused here, so recoverAccount has no recovery token and falls
        // back on this session token, hence "Bearer abc" below.
        storeSignedIn(u"abc"_s);
        QCOMPARE(await(auth.recoverAccount()).value(u"message"_s).toString(), u"done"_s);
        QCOMPARE(fake.requests.size(), 2);
        const FakeService::Request code = fake.requests.at(0);
        QCOMPARE(code.method, "POST");
        QCOMPARE(code.path, "/api/v1/auth/send-code");
        QCOMPARE(code.contentType, "application/json");
        QVERIFY(code.authorization.isEmpty());
        // Comparing parsed objects leaves key order and spacing free, while a missing or
        // additional field still fails.
        QCOMPARE(QJsonDocument::fromJson(code.body).object(), (QJsonObject { { u"phone"_s, u"13800138000"_s }, { u"type"_s, u"login"_s } }));
        const FakeService::Request recover = fake.requests.at(1);
        QCOMPARE(recover.path, "/api/v1/users/me/recover");
        QCOMPARE(recover.authorization, "Bearer abc");
        QVERIFY(recover.body.isEmpty());
    }

    // Answers the local service never gives, and what each operation makes of them.
    void unusualAnswers_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A text ending in a colon and a blank is only a prefix, followed by detail that the rows
        // leave open. Any other text must match in full.
        QTest::addColumn<QString>("error");
        // Also decides how the row starts: true means signed in beforehand and still so
        // afterwards, false means signed out throughout.
        QTest::addColumn<bool>("signedInAfter");

        // An error object without a text falls back on a fixed message for the operation, while a
        // text from the service, as in the 401 row below, is passed on as it is.
        QTest::addRow("code 500 empty") << QByteArray("code") << 500 << QByteArray("{}") << u"发送失败"_s << false;
        QTest::addRow("code HTML 200") << QByteArray("code") << 200 << HtmlPage << u"网络错误: "_s << false;
        QTest::addRow("login 401 other") << QByteArray("login") << 401 << json("{'error': '验证码已过期'}") << u"验证码已过期"_s << false;
        QTest::addRow("login 500 empty") << QByteArray("login") << 500 << QByteArray("{}") << u"登录失败"_s << false;
        // Status 200 alone doesn't sign anyone in. From here to the huge user, each row spoils the
        // answer in one way, and neither token nor user may be stored.
        QTest::addRow("login 200 no token") << QByteArray("login") << 200 << json("{'user': {'id': 1}}") << u"网络错误: "_s << false;
        QTest::addRow("login 200 token number") << QByteArray("login") << 200 << json("{'token': 5, 'user': {'id': 1}}") << u"网络错误: "_s << false;
        QTest::addRow("login 200 user text") << QByteArray("login") << 200 << json("{'token': 't', 'user': 'me'}") << u"网络错误: "_s << false;
        QTest::addRow("login 200 user wrong types") << QByteArray("login") << 200 << json("{'token': 't', 'user': {'id': '1'}}") << u"网络错误: "_s << false;
        // The value is whole but written as a fraction, and that is enough to refuse the user.
        QTest::addRow("login 200 level 2.0") << QByteArray("login") << 200 << json("{'token': 't', 'user': {'vipLevel': 2.0}}") << u"网络错误: "_s << false;
        // The doubled backslashes reach the parser as JSON escapes, so the body is valid and the
        // line break appears only in the decoded token. In an Authorization header it would end
        // the line and start another header.
        QTest::addRow("login 200 token with line break")
            << QByteArray("login") << 200 << json("{'token': 'a\\r\\nX-Evil: 1', 'user': {}}") << u"网络错误: "_s << false;
        // Well-formed JSON that stands out by its length: the filler alone is 10 * 1024 * 1024 =
        // 10485760 bytes.
        QTest::addRow("login 200 huge user") << QByteArray("login") << 200
                                             << (json("{'token': 't', 'user': {'bio': '") + QByteArray(10 * 1024 * 1024, 'x') + json("'}}")) << u"网络错误: "_s
                                             << false;
        QTest::addRow("login HTML 401") << QByteArray("login") << 401 << HtmlPage << u"网络错误: "_s << false;
        // A failed recovery or deletion must leave the user signed in, whether or not the body can
        // be parsed.
        QTest::addRow("recover 400") << QByteArray("recover") << 400 << json("{'error': '账号未处于待删除状态'}") << u"账号未处于待删除状态"_s << true;
        QTest::addRow("recover 500 empty") << QByteArray("recover") << 500 << QByteArray("{}") << u"Failed to recover account"_s << true;
        QTest::addRow("recover HTML") << QByteArray("recover") << 502 << HtmlPage << u"Network error: "_s << true;
        QTest::addRow("delete 403") << QByteArray("delete") << 403 << json("{'error': 'forbidden'}") << u"forbidden"_s << true;
        QTest::addRow("delete 500 empty") << QByteArray("delete") << 500 << QByteArray("{}") << u"Failed to request deletion"_s << true;
        QTest::addRow("delete HTML 200") << QByteArray("delete") << 200 << HtmlPage << u"Network error: "_s << true;
    }

    void unusualAnswers()
    {
        QFETCH(QByteArray, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, signedInAfter);
        TestEnv env;
        FakeService fake(status, body);
        if (signedInAfter) {
            storeSignedIn();
        }
        AuthService auth;
        QVariantMap result;
        if (operation == "code") {
            result = await(auth.sendVerificationCode(u"13800138000"_s));
        } else if (operation == "login") {
            result = await(auth.phoneLogin(u"13800138000"_s, u"123456"_s));
        } else if (operation == "recover") {
            result = await(auth.recoverAccount());
        } else {
            result = await(auth.requestAccountDeletion());
        }
        // Exactly one request means that the error didn't come from a check made before sending,
        // and that the failure wasn't retried.
        QCOMPARE(fake.requests.size(), 1);
        QCOMPARE(result.value(u"success"_s).toBool(), false);
        const QString text = result.value(u"error"_s).toString();
        // For the row "code HTML 200" the message must start with the prefix and be longer than
        // it, so a bare prefix without detail fails.
        if (error.endsWith(u": "_s)) {
            QVERIFY2(text.startsWith(error) && text.size() > error.size(), qPrintable(text));
        } else {
            QCOMPARE(text, error);
        }
        QCOMPARE(signedInStateKept(), signedInAfter);
        // signedInStateKept turns false as soon as one half is missing, so each half is checked
        // separately here.
        if (!signedInAfter) {
            QVERIFY(!SessionStore::instance()->token().has_value());
            QVERIFY(!store()->contains(u"user_data"_s));
        }
    }

    // None of these answers is a 401, so none of them speaks against the token. The call yields no
    // user, but the stored state has to survive.
    void currentAccountFailuresKeepTheState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("500") << 500 << json("{'error': 'boom'}");
        QTest::addRow("200 without user") << 200 << json("{'success': true}");
        QTest::addRow("200 HTML") << 200 << HtmlPage;
        // One field of the wrong type is enough to reject the whole user.
        QTest::addRow("200 user wrong types") << 200 << json("{'user': {'isVip': 'yes'}}");
        QTest::addRow("200 user is a list") << 200 << json("{'user': [1, 2]}");
    }

    void currentAccountFailuresKeepTheState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TestEnv env;
        FakeService fake(status, body);
        storeSignedIn();
        AuthService auth;
        QVERIFY(!await(auth.fetchCurrentUser()));
        QCOMPARE(fake.requests.size(), 1);
        QCOMPARE(fake.requests.first().authorization, "Bearer stored-token");
        QVERIFY(signedInStateKept());
    }

    // The status alone has to decide: with an HTML body and an HTML content type there is no JSON
    // error to read. Signing in first gives the two final checks something to lose.
    void unauthorisedAnswerOfAnyKindSignsOut()
    {
        TestEnv env;
        FakeService fake(401, HtmlPage, "text/html");
        storeSignedIn();
        AuthService auth;
        QVERIFY(!await(auth.fetchCurrentUser()));
        QVERIFY(!SessionStore::instance()->token().has_value());
        QVERIFY(!store()->contains(u"user_data"_s));
    }

    // What is saved is the received object and not a User written back: the nested extra value
    // survives, and role, absent from the answer, isn't filled in with a default.
    void currentAccountIsStoredAsReceived()
    {
        TestEnv env;
        FakeService fake(200, json("{'success': true, 'user': {'id': 8, 'nickname': '新', 'extra': {'a': 1}}}"));
        storeSignedIn();
        AuthService auth;
        const std::optional<User> user = await(auth.fetchCurrentUser());
        QVERIFY(user);
        QCOMPARE(user->displayName(), u"新"_s);
        const std::optional<QJsonObject> saved = AuthService::getSavedUserData();
        QVERIFY(saved);
        QCOMPARE(saved->value("extra"_L1).toObject().value("a"_L1).toInt(), 1);
        QVERIFY(!saved->contains("role"_L1));
    }

    void signedInStateAndSavedData()
    {
        TestEnv env;
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!AuthService::getSavedUserData());
        // An empty token still counts as signed in.
        SessionStore::instance()->setToken(QString());
        QVERIFY(AuthService::isLoggedIn());
        // Text that isn't JSON and, next, JSON that isn't an object both count as no saved user,
        // without an error to handle.
        store()->setString(u"user_data"_s, u"not json"_s);
        QVERIFY(!AuthService::getSavedUserData());
        store()->setString(u"user_data"_s, u"[1]"_s);
        QVERIFY(!AuthService::getSavedUserData());
        // An unrelated key, to show that logout removes user_data and doesn't empty the whole
        // store.
        store()->setString(u"favorites"_s, u"kept"_s);
        // A temporary object is enough, because the state it clears lives in the singletons.
        AuthService().logout();
        QVERIFY(!AuthService::isLoggedIn());
        QVERIFY(!store()->contains(u"user_data"_s));
        QVERIFY(store()->contains(u"favorites"_s));
    }
};

// Creates a QCoreApplication, which supplies the event loop for await and the sockets without
// needing a display.
QTEST_GUILESS_MAIN(AuthServiceTest)
#include "tst_authservice.moc"
