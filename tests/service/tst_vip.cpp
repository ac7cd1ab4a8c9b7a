/*
 * Asks VipService for the account and checks where the answer came from: the service, the stored
 * copy when the token is refused or the service is down, or nowhere. Two shared stores steer the
 * result, the token in SessionStore and the JSON text under "user_data" in PreferenceStore, so a
 * case sets them before it calls getUserVipInfo(). What the user is not told shows up as console
 * lines. Capture therefore starts right before the call and stops right after it, to keep lines of
 * the setup out of the comparison.
 */
#include "apiclient.h"
#include "diagnostics.h"
#include "localservice.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"
#include "vipservice.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Signs in through the local service the way the login page does and returns the token.
QString signIn(TestEnv &env, const QString &phone)
{
    // Has to come first: the service makes the code now, and the next line reads it from the
    // service directly, as no message is really sent.
    QCoro::waitFor(ApiClient::instance()->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None));
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const ApiResponse login
        = QCoro::waitFor(ApiClient::instance()->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    const QString token = login.text(QLatin1StringView("token"));
    // ApiClient hands back the answer and no more, so the token and the account are stored here by
    // hand, in the places VipService reads.
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login.value(QLatin1StringView("user")).toObject()).toJson()));
    return token;
}

QJsonObject storedAccount()
{
    // With nothing stored the empty text parses to an empty object, so a missing record shows up
    // as a failed comparison and not as a crash.
    return QJsonDocument::fromJson(PreferenceStore::instance()->getString(u"user_data"_s).valueOr({}).toUtf8()).object();
}
}

class TestVipService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshStoresTheWholeRecord()
    {
        TestEnv env;
        env.startService();
        const QString token = signIn(env, u"13800138000"_s);
        QVERIFY(!token.isEmpty());
        // An old client stored only part of the record.
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":1,"username":"old"})"_s);

        VipService service;
        const std::optional<User> user = QCoro::waitFor(service.getUserVipInfo());
        QVERIFY(user);
        QVERIFY(user->isVipActive());
        QCOMPARE(user->vipLevel, qint64(3));
        QCOMPARE(user->vipLevelText(), u"VIP3"_s);
        const QJsonObject stored = storedAccount();
        // The stored record had two fields and now has 32, and the username has gone from "old" to
        // "xinghe": the service's record was saved whole, not just the VIP fields.
        QCOMPARE(stored.size(), 32);
        QCOMPARE(stored.value(u"username"_s).toString(), u"xinghe"_s);
        QCOMPARE(stored.value(u"vipLevel"_s).toInteger(), 3);
        QVERIFY(stored.contains(u"birthday"_s));
        // Refreshing the account must leave the sign-in as it was.
        QCOMPARE(SessionStore::instance()->token().value_or(QString()), token);
    }

    void refusedTokenGivesTheStoredAccount()
    {
        TestEnv env;
        env.startService();
        SessionStore::instance()->setToken(u"no-such-token"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":5,"username":"kept","isVip":true,"vipLevel":1})"_s);
        Diagnostics::startCapture();
        VipService service;
        const std::optional<User> user = QCoro::waitFor(service.getUserVipInfo());
        // A refused token is handled without a console line, unlike the unreachable service in the
        // next case.
        QVERIFY(Diagnostics::stopCapture().isEmpty());
        QVERIFY(user);
        QCOMPARE(user->username, u"kept"_s);
        // A 401 here does not sign out.
        QCOMPARE(SessionStore::instance()->token().value_or(QString()), u"no-such-token"_s);
        // The fallback reads the stored record and does not rewrite it. JSON objects compare by
        // content, so the order of the fields does not matter.
        QCOMPARE(storedAccount(), QJsonDocument::fromJson(R"({"id":5,"username":"kept","isVip":true,"vipLevel":1})").object());
    }

    void unreachableServiceGivesTheStoredAccount()
    {
        TestEnv env;
        env.startService();
        // Stopped after it was started, so the API address still points to the port it had, where
        // nobody answers now.
        env.service()->stop();
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"id":5,"username":"kept","phone":"13812345678"})"_s);
        Diagnostics::startCapture();
        VipService service;
        const std::optional<User> user = QCoro::waitFor(service.getUserVipInfo());
        const QStringList lines = Diagnostics::stopCapture();
        QVERIFY(user);
        QCOMPARE(user->username, u"kept"_s);
        // One line, because only the request failed; reading the stored account then worked. When
        // that fails too there are two lines, as in the last row of nothingStored_data.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(u"获取VIP信息失败: "_s));
        // Never the account record.
        QVERIFY(!lines.first().contains(u"13812345678"_s));
        QVERIFY(!lines.first().contains(u"kept"_s));
    }

    void nothingStored_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("lines");
        // An account is stored here, yet the result must be empty: without a token the stored copy
        // is not used.
        QTest::addRow("signed out") << false << uR"({"id":5})"_s << QStringList();
        QTest::addRow("no account") << true << QString() << QStringList();
        // The broken JSON is met twice, in the first attempt and again in the fallback, and each
        // writes its own line.
        QTest::addRow("unreadable account") << true << u"{oops"_s
                                            << QStringList({ u"获取VIP信息失败: the stored account is not a readable record"_s,
                                                   u"读取本地用户信息也失败: the stored account is not a readable record"_s });
    }

    void nothingStored()
    {
        QFETCH(bool, token);
        QFETCH(QString, account);
        QFETCH(QStringList, lines);
        TestEnv env;
        env.startService();
        if (token) {
            SessionStore::instance()->setToken(u"t"_s);
        }
        // A null string means that nothing is stored at all, as in the "no account" row; an empty
        // but non-null one would still be written.
        if (!account.isNull()) {
            PreferenceStore::instance()->setString(u"user_data"_s, account);
        }
        // The session's first look at the credential store may write a line of its own (no
        // keyring on the machine); that is not the service's.
        (void)TestEnv::loadedToken();
        Diagnostics::startCapture();
        VipService service;
        QVERIFY(!QCoro::waitFor(service.getUserVipInfo()));
        // The whole list is compared, so an extra line, a missing one or a changed order fails the
        // case.
        QCOMPARE(Diagnostics::stopCapture(), lines);
    }
};

QTEST_GUILESS_MAIN(TestVipService)
#include "tst_vip.moc"
