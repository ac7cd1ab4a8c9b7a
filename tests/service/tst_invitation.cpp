/*
 * Exercises the invitation service and the rewards page built on it over HTTP on the local
 * machine. Some tests run against the service that TestEnv starts, one points the client at a port
 * with no listener, and the payload tests use a small host with fixed answers. The client,
 * session, preferences and message queue are shared instances, so each test first creates its own
 * TestEnv, then sets the API base or token it needs. The page starts loading as soon as it is
 * constructed, so that setup, and the start of the console capture, must come before it.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "diagnostics.h"
#include "invitationrewardscontroller.h"
#include "invitationservice.h"
#include "listen.h"
#include "localservice.h"
#include "messagequeue.h"
#include "platform.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// Signs in as the app would: it requests a code, reads it straight from the local service, and
// exchanges it for a token. Needs env.startService() first. The token and the user object are
// stored for later calls, and the token is also returned so that callers can check it or search
// for it.
QString signIn(TestEnv &env, const QString &phone)
{
    QCoro::waitFor(ApiClient::instance()->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None));
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const ApiResponse login
        = QCoro::waitFor(ApiClient::instance()->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    const QString token = login.text(QLatin1StringView("token"));
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login.value(QLatin1StringView("user")).toObject()).toJson()));
    return token;
}

// Answers the invitation endpoints with fixed bodies.
class InvitationHost
{
public:
    // Both bodies are captured by copy, because the handlers run long after the constructor's
    // parameters are gone. The routes are registered before the listening thread starts.
    InvitationHost(std::string stats, std::string list)
    {
        m_server.Get("/api/v1/auth/me", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"success":true,"user":{"id":1,"phone":"13811112222"}})", "application/json");
        });
        m_server.Get("/api/v1/invite/stats", [stats](const httplib::Request &, httplib::Response &res) {
            res.set_content(stats, "application/json");
        });
        m_server.Get("/api/v1/invite/my", [list](const httplib::Request &, httplib::Response &res) {
            res.set_content(list, "application/json");
        });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        // Binding happens here and not on the thread, so the port is already known when apiBase()
        // is called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
    }
    ~InvitationHost()
    {
        // The order matters: stop() ends the listening loop, which lets join() return. Destroying
        // a thread that is still joinable would terminate the program.
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] QString apiBase() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
}

class TestInvitationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operationsSignedIn()
    {
        TestEnv env;
        env.startService();
        QVERIFY(!signIn(env, u"13800138000"_s).isEmpty());
        InvitationService service;

        const InvitationResult stats = QCoro::waitFor(service.getInviteStatistics());
        QVERIFY(stats.success);
        QCOMPARE(stats.data.toObject().value(u"totalInvites"_s).toInt(), 3);
        QCOMPARE(stats.data.toObject().value(u"completedInvites"_s).toInt(), 2);

        const InvitationResult list = QCoro::waitFor(service.getMyInvitations());
        QVERIFY(list.success);
        QCOMPARE(list.data.toArray().size(), 3);

        // Created after the figures above are checked, since a new invitation raises the total, as
        // the page test shows with 3 becoming 4.
        const InvitationResult created = QCoro::waitFor(service.createInvitation());
        QVERIFY(created.success);
        QVERIFY(created.data.toObject().value(u"inviteUrl"_s).toString().startsWith(u"http"_s));

        const InvitationResult check = QCoro::waitFor(service.debugTokenValidation());
        QVERIFY(check.success);
        // The status is checked as well because success alone does not prove the token was
        // accepted: an expired one gives success with status 401.
        QCOMPARE(check.authStatus, 200);
    }

    void refusedToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("statsError");
        QTest::addColumn<QString>("listError");
        QTest::addColumn<QString>("createError");
        QTest::addColumn<QString>("checkText");
        QTest::addRow("no token") << QString() << u"用户未登录"_s << u"用户未登录"_s << u"用户未登录"_s << u"{success: false, error: Token为空}"_s;
        QTest::addRow("empty token") << u""_s << u"*"_s << u"用户未登录"_s << u"用户未登录"_s << u"{success: false, error: Token为空}"_s;
        QTest::addRow("expired token") << u"expired"_s << u"*"_s << u"用户未登录或token已过期"_s << u"用户未登录或token已过期"_s
                                       << u"{success: true, authStatus: 401}"_s;
    }

    void refusedToken()
    {
        QFETCH(QString, token);
        QFETCH(QString, statsError);
        QFETCH(QString, listError);
        QFETCH(QString, createError);
        QFETCH(QString, checkText);
        TestEnv env;
        env.startService();
        // Only a null token skips setToken(), so the "no token" row leaves the session without one
        // being stored, while the other rows store their text.
        if (!token.isNull()) {
            SessionStore::instance()->setToken(token);
        }
        InvitationService service;
        const InvitationResult stats = QCoro::waitFor(service.getInviteStatistics());
        QVERIFY(!stats.success);
        // "*": the service's own refusal text, whatever it is.
        if (statsError != u"*"_s) {
            QCOMPARE(stats.error, statsError);
        } else {
            QVERIFY(!stats.error.isEmpty());
        }
        QCOMPARE(QCoro::waitFor(service.getMyInvitations()).error, listError);
        QCOMPARE(QCoro::waitFor(service.createInvitation()).error, createError);
        // Comparing the whole text also fixes which fields are printed: the 401 row shows a status
        // but no error.
        QCOMPARE(QCoro::waitFor(service.debugTokenValidation()).toString(), checkText);
    }

    void unreachableService()
    {
        TestEnv env;
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
        // Without a token the calls would end with 用户未登录, as in refusedToken, and the network
        // error would not be reached.
        SessionStore::instance()->setToken(u"t"_s);
        InvitationService service;
        QVERIFY(QCoro::waitFor(service.getInviteStatistics()).error.startsWith(u"网络错误: "_s));
        QVERIFY(QCoro::waitFor(service.getMyInvitations()).error.startsWith(u"网络错误: "_s));
        QVERIFY(QCoro::waitFor(service.createInvitation()).error.startsWith(u"网络错误: "_s));
        const InvitationResult check = QCoro::waitFor(service.debugTokenValidation());
        QVERIFY(!check.success);
        QVERIFY(!check.error.isEmpty());
    }

    void pageCreatesAndSharesLinks()
    {
        TestEnv env;
        env.startService();
        const QString token = signIn(env, u"13800138000"_s);
        // Started after signing in, so the sign-in's own output is not part of the lines checked
        // below.
        Diagnostics::startCapture();
        InvitationRewardsController page;
        QTRY_VERIFY(!page.loading());
        QVERIFY(MessageQueue::instance()->texts().isEmpty());
        QVERIFY(page.hasStatistics());
        QCOMPARE(page.totalInvitesText(), u"3"_s);
        QCOMPARE(page.completedInvitesText(), u"2"_s);
        QVERIFY(!page.hasLink());

        QSignalSpy loading(&page, &InvitationRewardsController::loadingChanged);
        page.createInvitation();
        // Loading must be on as soon as the call returns; otherwise the wait for it to end could
        // pass before any work had begun.
        QVERIFY(page.loading());
        QTRY_VERIFY(page.hasLink());
        QTRY_VERIFY(!page.loading());
        const QString first = page.inviteUrl();
        QVERIFY(first.startsWith(u"http"_s));
        QCOMPARE(MessageQueue::instance()->texts().first(), u"邀请链接创建成功！"_s);
        // The statistics were loaded again and count the new invitation.
        QCOMPARE(page.totalInvitesText(), u"4"_s);

        // "生成新链接" replaces the link.
        page.createInvitation();
        // hasLink() is already true from the first link, so the wait needs a different URL as well
        // as the end of loading.
        QTRY_VERIFY(!page.loading() && page.inviteUrl() != first);
        QCOMPARE(page.totalInvitesText(), u"5"_s);

        // Drops the messages of the two creations, so the copy message can be compared as the
        // whole list.
        MessageQueue::instance()->clear();
        page.copyLink();
        QCOMPARE(Platform::clipboardText(), page.inviteUrl());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"邀请链接已复制"_s });

        QSignalSpy share(&page, &InvitationRewardsController::shareDialogRequested);
        page.shareInvitation();
        QCOMPARE(share.size(), 1);
        page.copyShareText();
        QCOMPARE(Platform::clipboardText(), InvitationRewardsController::shareTextFor(page.inviteUrl()));
        QVERIFY(Platform::clipboardText().endsWith(u"点击链接立即注册："_s + page.inviteUrl()));

        // The console saw the steps but never the account or the token.
        const QStringList lines = Diagnostics::stopCapture();
        QVERIFY(lines.contains(u"邀请奖励页面 - Token验证结果: true, 200"_s));
        QVERIFY(lines.contains(u"邀请奖励页面 - 创建邀请前Token验证: true, 200"_s));
        // Matched by its beginning, because the data printed after it varies.
        QVERIFY(!lines.filter(u"邀请奖励页面 - 统计信息结果: {success: true, data: "_s).isEmpty());
        QVERIFY(!lines.filter(u"邀请奖励页面 - 创建邀请结果: {success: true, data: "_s).isEmpty());
        for (const QString &line : lines) {
            // An empty token would fail here on every line, since every string contains the empty
            // one, so a failed sign-in cannot pass unnoticed.
            QVERIFY2(!line.contains(u"13800138000"_s) && !line.contains(u"xinghe"_s) && !line.contains(u"星河"_s) && !line.contains(token), qPrintable(line));
        }
    }

    void payloadKinds_data()
    {
        QTest::addColumn<QString>("stats");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<QStringList>("messages");
        QTest::addRow("null statistics hide the card") << uR"({"success":true,"data":null})"_s << uR"({"success":true,"data":[]})"_s << false << QStringList();
        // Only totalInvites is given, so the page shows 1 for it and 0 for the VIP days. A null
        // list counts as no invitations and raises no message.
        QTest::addRow("missing figures show 0") << uR"({"success":true,"data":{"totalInvites":1}})"_s << uR"({"success":true,"data":null})"_s << true
                                                << QStringList();
        // A bad list is reported, yet the valid statistics stay visible.
        QTest::addRow("a list that is no list") << uR"({"success":true,"data":{"totalInvites":1}})"_s << uR"({"success":true,"data":{"a":1}})"_s << true
                                                << QStringList { u"加载数据失败: 邀请列表格式不正确"_s };
        QTest::addRow("statistics that are no object")
            << uR"({"success":true,"data":[1]})"_s << uR"({"success":true,"data":[]})"_s << false << QStringList { u"加载数据失败: 统计信息格式不正确"_s };
    }

    void payloadKinds()
    {
        QFETCH(QString, stats);
        QFETCH(QString, list);
        QFETCH(bool, statistics);
        QFETCH(QStringList, messages);
        TestEnv env;
        // Declared before the page so that it is destroyed after it and can answer for the page's
        // whole life.
        InvitationHost host(stats.toStdString(), list.toStdString());
        AppSettings::setApiBaseForTesting(host.apiBase());
        // The text is arbitrary: the fixed host answers without looking at the token.
        SessionStore::instance()->setToken(u"t"_s);
        Diagnostics::startCapture();
        InvitationRewardsController page;
        QTRY_VERIFY(!page.loading());
        const QStringList lines = Diagnostics::stopCapture();
        QCOMPARE(page.hasStatistics(), statistics);
        QCOMPARE(MessageQueue::instance()->texts(), messages);
        if (statistics) {
            // Both rows that show statistics give a total of 1, so a new row with another total
            // needs its own expected value.
            QCOMPARE(page.totalInvitesText(), u"1"_s);
            QCOMPARE(page.totalVipDaysText(), u"0"_s);
        }
        // The current-account answer stays out of the console.
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(u"13811112222"_s), qPrintable(line));
        }
    }
};

// Qt's clipboard needs a GUI application object, which the guiless variant would not create.
QTEST_MAIN(TestInvitationService)
#include "tst_invitation.moc"
