// Hostile text in the fields whose content is sent or stored: very long text, control
// characters, right-to-left marks, emoji sequences, pasted newlines and quotes. Nothing
// crashes, and what the program sends or stores is the text as typed (trimmed where the
// field trims), byte for byte.
#include "gameservice.h"
#include "messagequeue.h"
#include "personalinfocontroller.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "supportpagecontroller.h"
#include "testenv.h"
#include "tst_authservice_fake.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace AccountTest;

class HostileInputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textArrivesIntact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("10,000 characters") << QString(10000, QChar(0x957F));
        QTest::addRow("control characters") << u"a\u0001b\u0007c\u001Bd\u007Fe"_s;
        QTest::addRow("right-to-left marks") << u"\u202Eabc\u202C \u05E9\u05DC\u05D5\u05DD \u200Fx"_s;
        QTest::addRow("emoji sequences") << u"🎮 👨‍👩‍👧‍👦 🇨🇳 ❤️"_s;
        QTest::addRow("pasted newlines") << u"第一行\n第二行\r\n\t第三行"_s;
        QTest::addRow("quotes and escapes") << u"\"quoted\" 'single' \\ back \\u0000 </script>"_s;
        QTest::addRow("lone surrogate") << QString(QChar(0xD800)) + u"x"_s;
    }

    void textArrivesIntact()
    {
        QFETCH(QString, text);
        TestEnv env;
        FakeService service(200, json("{'success': true, 'message': 'ok', 'data': []}"));

        // Feedback: sent trimmed when it passes the form's checks, not sent at all otherwise.
        SupportPageController support;
        support.setName(u"张三"_s);
        support.setEmail(u"zhang@example.com"_s);
        support.setSubject(text);
        support.setDescription(text);
        if (support.validate()) {
            await(support.submit());
            QCOMPARE(service.requests.size(), 1);
            const QJsonObject sent = QJsonDocument::fromJson(service.requests.first().body).object();
            // A lone surrogate cannot travel as UTF-8; it arrives as the replacement character.
            const QString expected = QString::fromUtf8(text.trimmed().toUtf8());
            QCOMPARE(sent.value("subject"_L1).toString(), expected);
            QCOMPARE(sent.value("message"_L1).toString(), expected);
        } else {
            QVERIFY(service.requests.isEmpty());
        }
        service.requests.clear();

        // Search: the query reaches the service as typed.
        GameService games;
        await(games.searchGames(text));
        QCOMPARE(service.requests.size(), 1);
        const QUrl url(QString::fromUtf8(service.requests.first().path));
        QCOMPARE(url.path(), u"/api/v1/games/search"_s);
        QCOMPARE(QUrlQuery(url).queryItemValue(u"q"_s, QUrl::FullyDecoded), QString::fromUtf8(text.toUtf8()));

        // Nickname and bio: sent to the service as typed (trimmed), one edit after the other.
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(json("{'id': 1, 'phone': '13800138000', 'nickname': 'Ann'}")));
        PersonalInfoController info;
        const auto edits = [&service] {
            QList<QJsonObject> sent;
            for (const auto &request : std::as_const(service.requests)) {
                if (request.method == "PATCH") {
                    sent.append(QJsonDocument::fromJson(request.body).object());
                }
            }
            return sent;
        };
        // JSON escapes what UTF-8 cannot carry: the edit arrives exactly as typed.
        const QString expected = text.trimmed();
        QVERIFY(info.saveNickname(text));
        QTRY_COMPARE(edits().size(), 1);
        QCOMPARE(edits().constFirst().value("nickname"_L1).toString(), expected);
        QTRY_VERIFY(MessageQueue::instance()->texts().contains(u"更新失败，请重试"_s));
        QVERIFY(info.saveBio(text));
        QTRY_COMPARE(edits().size(), 2);
        QCOMPARE(edits().constLast().value("bio"_L1).toString(), expected);
    }

    void cleanupTestCase()
    {
        // A saved nickname or bio closes its page half a second later: let those waits end.
        QTest::qWait(600);
    }
};

QTEST_GUILESS_MAIN(HostileInputTest)
#include "tst_hostileinput.moc"
