/*
 * Checks who may play a game and how a failed result is presented. The decision itself takes the
 * login state, the saved user record and today's date as arguments, so its table can use a fixed
 * day. Another test runs the asynchronous check, which fetches the same inputs from the stores and
 * the real clock, and waits for its coroutine on the event loop. The last table covers the step
 * after a refusal: turning a result map into a kind, a text and the choice of offering
 * verification.
 */
#include "gameaccess.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Builds a minimal saved user record. An undefined birthday leaves the key out altogether, while
// null is written as null.
QJsonObject user(const QString &realName, const QJsonValue &birthday)
{
    QJsonObject record { { u"id"_s, 7 }, { u"realName"_s, realName } };
    if (!birthday.isUndefined()) {
        record.insert(u"birthday"_s, birthday);
    }
    return record;
}

// Turns the coroutine into a plain call: the callback stores the decision while the event loop
// runs.
GameAccess::Decision waitFor(QCoro::Task<GameAccess::Decision> task)
{
    std::optional<GameAccess::Decision> decision;
    task.then([&](const GameAccess::Decision &d) {
        decision = d;
    });
    if (!QTest::qWaitFor([&] {
            return decision.has_value();
        })) {
        // Reached when no decision came in time; the caller then compares a default Decision.
        return {};
    }
    return *decision;
}
}

class TestGameAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ageAroundBirthdays_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::addRow("18th birthday today") << QDate(2006, 5, 10) << QDate(2024, 5, 10) << 18;
        // The years differ by 18, but the birthday is still one day away, so one year is taken
        // off.
        QTest::addRow("18th birthday tomorrow") << QDate(2006, 5, 11) << QDate(2024, 5, 10) << 17;
        // The day of the month alone would mislead: 31 is past 1, yet May comes before June, so
        // the age is still 17.
        QTest::addRow("18th birthday next month") << QDate(2006, 6, 1) << QDate(2024, 5, 31) << 17;
        // The reverse case: day 1 is before day 30, but the birthday month has already passed.
        QTest::addRow("birthday last month") << QDate(2006, 4, 30) << QDate(2024, 5, 1) << 18;
        // In a year without 29 February the birthday falls on 1 March, so on 28 February the
        // person is still 17.
        QTest::addRow("29 February, no leap day this year") << QDate(2004, 2, 29) << QDate(2022, 2, 28) << 17;
        QTest::addRow("29 February, 1 March after") << QDate(2004, 2, 29) << QDate(2022, 3, 1) << 18;
        QTest::addRow("born today") << QDate(2024, 5, 10) << QDate(2024, 5, 10) << 0;
    }

    void ageAroundBirthdays()
    {
        QFETCH(QDate, birthday);
        QFETCH(QDate, today);
        QFETCH(int, age);
        QCOMPARE(GameAccess::ageOn(birthday, today), age);
    }

    void decision_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("message");
        using V = GameAccess::Decision::Verdict;
        // An invalid variant stands for no saved record; the test turns it into an empty optional.
        const QVariant none;
        // The record would allow play, but the login state is looked at first, and the outcome
        // carries no message.
        QTest::addRow("signed out") << false << QVariant(user(u"张三"_s, u"1990-01-01"_s)) << int(V::LoginRequired) << QString();
        QTest::addRow("token without record") << true << none << int(V::UserDataMissing) << u"无法获取用户信息，请重新登录"_s;
        QTest::addRow("adult, verified") << true << QVariant(user(u"张三"_s, u"1990-01-01"_s)) << int(V::Allowed) << QString();
        // The birthday itself already counts as 18, and a time after the date does not disturb the
        // reading.
        QTest::addRow("exactly 18 today") << true << QVariant(user(u"张三"_s, u"2006-05-10T00:00:00.000"_s)) << int(V::Allowed) << QString();
        QTest::addRow("18 tomorrow") << true << QVariant(user(u"张三"_s, u"2006-05-11"_s)) << int(V::Restricted) << GameAccess::AdultOnlyMessage;
        // A UTC birthday is the day written, not the local day of that instant.
        QTest::addRow("18 tomorrow, UTC midnight") << true << QVariant(user(u"张三"_s, u"2006-05-11T00:00:00.000Z"_s)) << int(V::Restricted)
                                                   << GameAccess::AdultOnlyMessage;
        QTest::addRow("verified, no birthday") << true << QVariant(user(u"张三"_s, QJsonValue())) << int(V::Restricted) << GameAccess::AdultOnlyMessage;
        QTest::addRow("verified, null birthday") << true << QVariant(user(u"张三"_s, QJsonValue::Null)) << int(V::Restricted) << GameAccess::AdultOnlyMessage;
        // Old enough but not verified gets a message of its own, which asks for verification as
        // well as age.
        QTest::addRow("adult without real name") << true << QVariant(user(QString(), u"1990-01-01"_s)) << int(V::Restricted)
                                                 << GameAccess::VerifyAndAdultMessage;
        // A birthday that cannot be read counts as broken user data and asks for a new login; it
        // is not treated as being under age.
        QTest::addRow("unreadable birthday") << true << QVariant(user(u"张三"_s, u"yesterday"_s)) << int(V::UserDataMissing)
                                             << u"无法获取用户信息，请重新登录"_s;
        QTest::addRow("real name of the wrong kind") << true << QVariant(QJsonObject { { u"realName"_s, 5 }, { u"birthday"_s, u"1990-01-01"_s } })
                                                     << int(V::UserDataMissing) << u"无法获取用户信息，请重新登录"_s;
    }

    void decision()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QVariant, record);
        QFETCH(int, verdict);
        QFETCH(QString, message);
        const std::optional<QJsonObject> saved = record.isValid() ? std::optional(record.toJsonObject()) : std::nullopt;
        // The fixed day makes the border rows exact: born on 2006-05-10 is 18, born on 2006-05-11
        // is 17.
        const GameAccess::Decision decision = GameAccess::decide(loggedIn, saved, QDate(2024, 5, 10));
        QCOMPARE(int(decision.verdict), verdict);
        QCOMPARE(decision.message, message);
    }

    // The check reads what the account service stores: the token and "user_data".
    void checkReadsTheStoredAccount()
    {
        TestEnv env;
        PreferenceStore *store = PreferenceStore::instance();
        QCOMPARE(int(waitFor(GameAccess::checkCurrentUser()).verdict), int(GameAccess::Decision::Verdict::LoginRequired));

        // With a token but no user_data the check gets past the login step and stops at the
        // missing record.
        SessionStore::instance()->setToken(QString());
        QCOMPARE(int(waitFor(GameAccess::checkCurrentUser()).verdict), int(GameAccess::Decision::Verdict::UserDataMissing));

        // The check uses the real clock, so the birthdays are computed from today. This one turns
        // 18 today and must be let in.
        const QDate adult = QDate::currentDate().addYears(-18);
        store->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user(u"李四"_s, adult.toString(Qt::ISODate))).toJson()));
        QVERIFY(waitFor(GameAccess::checkCurrentUser()).allowed());

        // One day later than the adult above: on 2024-05-10 this gives 2006-05-11, an age of 17.
        const QDate tooYoung = QDate::currentDate().addDays(1).addYears(-18);
        store->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user(u"李四"_s, tooYoung.toString(Qt::ISODate))).toJson()));
        QCOMPARE(waitFor(GameAccess::checkCurrentUser()).message, GameAccess::AdultOnlyMessage);

        // Text that does not parse is handled like a missing record.
        store->setString(u"user_data"_s, u"not json"_s);
        QCOMPARE(int(waitFor(GameAccess::checkCurrentUser()).verdict), int(GameAccess::Decision::Verdict::UserDataMissing));
    }

    void refusal_data()
    {
        QTest::addColumn<QVariantMap>("result");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offersVerification");
        using K = GameAccess::Refusal::Kind;
        QTest::addRow("login required") << QVariantMap { { u"success"_s, false }, { u"code"_s, u"LOGIN_REQUIRED"_s },
            { u"message"_s, u"请登录后再进行游戏"_s } }
                                        << int(K::LoginRequired) << u"请登录后再进行游戏"_s << false;
        // This row and the next have the same code. Only the wording differs, and the offer to
        // verify appears only where the message speaks of 实名认证.
        QTest::addRow("real name, speaks of it") << QVariantMap { { u"code"_s, u"REAL_NAME_REQUIRED"_s }, { u"message"_s, u"请先完成实名认证"_s } }
                                                 << int(K::AccessLimited) << u"请先完成实名认证"_s << true;
        QTest::addRow("real name, other words") << QVariantMap { { u"code"_s, u"REAL_NAME_REQUIRED"_s }, { u"message"_s, u"请先验证身份"_s } }
                                                << int(K::AccessLimited) << u"请先验证身份"_s << false;
        // Without a message, the error text is shown instead.
        QTest::addRow("age, error only") << QVariantMap { { u"code"_s, u"AGE_RESTRICTION"_s }, { u"error"_s, u"未满18周岁"_s } } << int(K::AccessLimited)
                                         << u"未满18周岁"_s << false;
        // Despite its name this code is shown as a plain error, not as limited access.
        QTest::addRow("access denied") << QVariantMap { { u"code"_s, u"ACCESS_DENIED"_s }, { u"message"_s, u"无法下载游戏"_s } } << int(K::Error)
                                       << u"无法下载游戏"_s << false;
        // When both texts are present, message wins over error.
        QTest::addRow("network") << QVariantMap { { u"error"_s, u"网络错误"_s }, { u"message"_s, u"网络连接失败，请检查网络"_s } } << int(K::Error)
                                 << u"网络连接失败，请检查网络"_s << false;
        // With neither text, a general failure message is used, so the user does not face an empty
        // dialog.
        QTest::addRow("nothing said") << QVariantMap { { u"success"_s, false } } << int(K::Error) << u"下载失败"_s << false;
    }

    void refusal()
    {
        QFETCH(QVariantMap, result);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, offersVerification);
        const GameAccess::Refusal refusal = GameAccess::readRefusal(result);
        QCOMPARE(int(refusal.kind), kind);
        QCOMPARE(refusal.text, text);
        QCOMPARE(refusal.offersVerification(), offersVerification);
    }
};

QTEST_GUILESS_MAIN(TestGameAccess)
#include "tst_gameaccess.moc"
