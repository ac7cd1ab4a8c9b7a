/*
 * Submits the support form to a small HTTP server in the same process and checks both ends: the
 * request as it arrived, and the message and form fields the user is left with. FeedbackHost gets
 * its answer when it is made and records requests on a server thread, so the test reads them
 * through a locked copy. A case makes its TestEnv first, then points AppSettings at the server,
 * then makes the form, which reads the stored account as it is built. Success empties the fields
 * and failure keeps them. The last two cases use no FeedbackHost: one has no server to reach, the
 * other uses the local service.
 */
#include "appsettings.h"
#include "listen.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "supportpagecontroller.h"
#include "testenv.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <httplib.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// Stands in for the feedback endpoint: answers as told and keeps what it received.
class FeedbackHost
{
public:
    struct Received
    {
        // Optional, so that a request without the header differs from one whose header is empty.
        std::optional<std::string> authorization;
        std::string contentType;
        std::string body;
    };

    FeedbackHost(int status, std::string body, std::string type = "application/json")
    {
        // The handler runs long after the constructor has returned, so status, body and type are
        // captured by copy. It also uses the mutex and the list through this, so the server must
        // be stopped before the members go.
        m_server.Post("/api/v1/feedback", [this, status, body, type](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            Received r;
            // get_header_value gives an empty string for a missing header, which would hide the
            // difference that Received keeps.
            if (req.has_header("Authorization")) {
                r.authorization = req.get_header_value("Authorization");
            }
            r.contentType = req.get_header_value("Content-Type");
            r.body = req.body;
            m_received.push_back(r);
            res.status = status;
            res.set_content(body, type.c_str());
        });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        // The system picks a free port, so test programs running side by side do not collide.
        // Binding comes before listening because apiBase() needs the number.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
    }
    ~FeedbackHost()
    {
        // The thread returns from listening once the server is stopped, so a join before stop()
        // would hang. Without the join, destroying a running std::thread ends the program.
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] QString apiBase() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_port); }
    [[nodiscard]] std::vector<Received> received()
    {
        // Returns a copy made under the lock, which the test can read while the server goes on.
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<Received> m_received;
};

void fill(SupportPageController &form, const QString &name = u"小明"_s)
{
    form.setName(name);
    form.setEmail(u"ming@example.cn"_s);
    form.setSubject(u"下载问题"_s);
    form.setDescription(u"下载到一半就停了，怎么办？"_s);
}
}

class TestSupportService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsArriveIntact()
    {
        TestEnv env;
        FeedbackHost host(200, R"({"success":true})");
        AppSettings::setApiBaseForTesting(host.apiBase());
        SupportPageController form;
        form.setName(u"  \"小明\" "_s);
        form.setEmail(u" ming@example.cn  "_s);
        form.setSubject(u"引号 \" 与 \\ 反斜杠"_s);
        // Mixes both kinds of line end, a tab, both quotes and characters outside the 16-bit
        // range, to catch faulty escaping or encoding on the way.
        const QString description = u"第一行\n第二行\r\n\t缩进 🎮😀 \"quoted\" 'single'\n"_s;
        form.setDescription(description);
        QCoro::waitFor(form.submit());

        const auto received = host.received();
        // Checked before front(), which is undefined on an empty vector; it also shows that one
        // submit sends one request.
        QCOMPARE(received.size(), size_t(1));
        // Signed out: no Authorization header at all.
        QVERIFY(!received.front().authorization);
        QCOMPARE(received.front().contentType, std::string("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(received.front().body)).object();
        QCOMPARE(body.size(), 4);
        // Trimming takes the outer spaces and leaves the typed quotes, which are part of the name.
        QCOMPARE(body.value(u"name"_s).toString(), u"\"小明\""_s);
        QCOMPARE(body.value(u"email"_s).toString(), u"ming@example.cn"_s);
        QCOMPARE(body.value(u"subject"_s).toString(), u"引号 \" 与 \\ 反斜杠"_s);
        // Just the final line feed is trimmed here; the line ends and the tab inside the text
        // arrive as typed.
        QCOMPARE(body.value(u"message"_s).toString(), description.trimmed());

        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"反馈提交成功，感谢您的支持！"_s });
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Success));
        QCOMPARE(form.name(), QString());
        QCOMPARE(form.email(), QString());
        QCOMPARE(form.subject(), QString());
        QCOMPARE(form.description(), QString());
        QVERIFY(!form.submitting());
    }

    void tokenGoesAlongWhenStored()
    {
        TestEnv env;
        FeedbackHost host(200, R"({"success":true})");
        AppSettings::setApiBaseForTesting(host.apiBase());
        // Token and account are stored before the form is made, because name and email are already
        // filled in when the form is first read.
        SessionStore::instance()->setToken(u"tok-9"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, uR"({"nickname":"星河","email":"xh@example.cn"})"_s);
        SupportPageController form;
        // Pre-filled from the stored account.
        QCOMPARE(form.name(), u"星河"_s);
        QCOMPARE(form.email(), u"xh@example.cn"_s);
        form.setSubject(u"建议"_s);
        form.setDescription(u"希望增加更多游戏分类"_s);
        QCoro::waitFor(form.submit());
        // value_or turns a missing header into a failed comparison instead of undefined access.
        QCOMPARE(host.received().front().authorization.value_or(""), std::string("Bearer tok-9"));
        // The pre-filled fields are emptied as well.
        QCOMPARE(form.name(), QString());
        QCOMPARE(form.email(), QString());
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // With a status of 500 the error text in the body is not shown; the user gets a fixed
        // request to try later. The next row has status 200, and there the service's own text is
        // shown.
        QTest::addRow("status 500") << 500 << uR"({"success":false,"error":"内部错误"})"_s << u"提交失败: Exception: 提交失败，请稍后再试"_s;
        QTest::addRow("refused with an error") << 200 << uR"({"success":false,"error":"请勿重复提交"})"_s << u"提交失败: Exception: 请勿重复提交"_s;
        QTest::addRow("refused without an error") << 200 << uR"({"success":false})"_s << u"提交失败: Exception: 提交失败"_s;
        // The string "true" is not the JSON value true, so it counts as a refusal without an error
        // text.
        QTest::addRow("success must be true") << 200 << uR"({"success":"true"})"_s << u"提交失败: Exception: 提交失败"_s;
        QTest::addRow("not JSON") << 200 << u"<html></html>"_s << u"提交失败: the answer is not JSON: "_s;
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        TestEnv env;
        FeedbackHost host(status, body.toStdString());
        AppSettings::setApiBaseForTesting(host.apiBase());
        SupportPageController form;
        fill(form);
        QCoro::waitFor(form.submit());
        QCOMPARE(MessageQueue::instance()->texts().size(), 1);
        // Compared by its beginning, because the last row's message goes on after the colon with
        // details that the table leaves open.
        QVERIFY2(MessageQueue::instance()->text().startsWith(message), qPrintable(MessageQueue::instance()->text()));
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Failure));
        // The texts stay for another attempt.
        QCOMPARE(form.name(), u"小明"_s);
        QCOMPARE(form.subject(), u"下载问题"_s);
        QVERIFY(!form.submitting());
    }

    void unreachableService()
    {
        TestEnv env;
        // No server is started for this case, and the address is one where none is expected to
        // listen.
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
        SupportPageController form;
        fill(form);
        QCoro::waitFor(form.submit());
        QVERIFY(MessageQueue::instance()->text().startsWith(u"提交失败: "_s));
        // A failed connection gets the same prefix as a refusal, but without the "Exception: "
        // that follows it there.
        QVERIFY(!MessageQueue::instance()->text().contains(u"Exception"_s));
        QCOMPARE(form.name(), u"小明"_s);
    }

    void localServiceTakesIt()
    {
        TestEnv env;
        env.startService();
        SupportPageController form;
        // A name of nothing but spaces does not stop the feedback: submit() sends it and the local
        // service accepts it.
        fill(form, u"   "_s);
        QCoro::waitFor(form.submit());
        QCOMPARE(MessageQueue::instance()->texts(), QStringList { u"反馈提交成功，感谢您的支持！"_s });
    }
};

QTEST_GUILESS_MAIN(TestSupportService)
#include "tst_support.moc"
