/*
 * Checks the support form's validation and its prefilling from the stored user record. Validation
 * rows set the four fields, call validate() and compare the four error texts with the returned
 * verdict. Prefill rows write a record to the PreferenceStore first, because the controller reads
 * it while it is being constructed, and then check the fields and the captured log.
 */
#include "diagnostics.h"
#include "preferencestore.h"
#include "supportpagecontroller.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once and then runs validation() for each row. The errors column is
    // ordered name, e-mail, subject, description, and an empty entry means that the field passes.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("errors");
        const QString ok = u"0123456789"_s;
        QTest::addRow("all valid") << u"小明"_s << u"a@b.cn"_s << u"主题"_s << ok << QStringList { {}, {}, {}, {} };
        QTest::addRow("all empty") << QString() << QString() << QString() << QString()
                                   << QStringList { u"请输入您的姓名"_s, u"请输入您的邮箱地址"_s, u"请输入反馈主题"_s, u"请输入详细描述"_s };
        // Three blanks count as a name, because the value is not trimmed before the emptiness
        // check.
        QTest::addRow("blank name passes") << u"   "_s << u"a@b.cn"_s << u"x"_s << ok << QStringList { {}, {}, {}, {} };
        QTest::addRow("no dot after @") << u"n"_s << u"a@bcn"_s << u"x"_s << ok << QStringList { {}, u"请输入有效的邮箱地址"_s, {}, {} };
        QTest::addRow("two @") << u"n"_s << u"a@b@c.cn"_s << u"x"_s << ok << QStringList { {}, u"请输入有效的邮箱地址"_s, {}, {} };
        QTest::addRow("blanks in the local part") << u"n"_s << u"a b@c.cn"_s << u"x"_s << ok << QStringList { {}, {}, {}, {} };
        QTest::addRow("anchored at the start only") << u"n"_s << u"a@b.c@@ trailing"_s << u"x"_s << ok << QStringList { {}, {}, {}, {} };
        QTest::addRow("nothing before @") << u"n"_s << u"@b.cn"_s << u"x"_s << ok << QStringList { {}, u"请输入有效的邮箱地址"_s, {}, {} };
        // The minimum is ten inclusive, so nine characters are one short.
        QTest::addRow("nine characters") << u"n"_s << u"a@b.cn"_s << u"x"_s << u"123456789"_s << QStringList { {}, {}, {}, u"描述内容至少需要10个字符"_s };
        // Blanks count towards the length: nine of them and one letter make ten.
        QTest::addRow("nine blanks and a letter") << u"n"_s << u"a@b.cn"_s << u"x"_s << u"         x"_s << QStringList { {}, {}, {}, {} };
        // Five emoji are ten UTF-16 code units.
        QTest::addRow("five emoji are ten units") << u"n"_s << u"a@b.cn"_s << u"x"_s << u"😀😀😀😀😀"_s << QStringList { {}, {}, {}, {} };
        // Each of these emoji is a surrogate pair, so four give 4 * 2 = 8 units, below ten.
        QTest::addRow("four emoji are eight units") << u"n"_s << u"a@b.cn"_s << u"x"_s << u"😀😀😀😀"_s
                                                    << QStringList { {}, {}, {}, u"描述内容至少需要10个字符"_s };
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QStringList, errors);
        TestEnv env;
        SupportPageController controller;
        controller.setName(name);
        controller.setEmail(email);
        controller.setSubject(subject);
        controller.setDescription(description);
        // Attached after the setters, so only signals from validate() are counted. It must emit
        // exactly one, for a valid form as well as for an invalid one.
        QSignalSpy shown(&controller, &SupportPageController::errorsChanged);
        const bool valid = controller.validate();
        QCOMPARE(shown.size(), 1);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into separate macro arguments.
        QCOMPARE((QStringList { controller.nameError(), controller.emailError(), controller.subjectError(), controller.descriptionError() }), errors);
        // The verdict must agree with the texts: true exactly when all four are empty.
        QCOMPARE(valid, errors == QStringList({ {}, {}, {}, {} }));
    }

    void invalidFormSendsNothing()
    {
        TestEnv env;
        SupportPageController controller;
        controller.setEmail(u"not-an-address"_s);
        controller.submitFeedback();
        // The refusal is visible as soon as the call returns: submitting is false and the error
        // texts are already set, without an explicit validate().
        QVERIFY(!controller.submitting());
        QCOMPARE(controller.nameError(), u"请输入您的姓名"_s);
        QCOMPARE(controller.emailError(), u"请输入有效的邮箱地址"_s);
    }

    void prefill_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("diagnostic");
        QTest::addRow("signed out") << QString() << QString() << QString() << QString();
        QTest::addRow("nickname and e-mail") << uR"({"nickname":"星河","username":"xh","email":"x@h.cn"})"_s << u"星河"_s << u"x@h.cn"_s << QString();
        QTest::addRow("empty nickname takes the username") << uR"({"nickname":"","username":"xh"})"_s << u"xh"_s << QString() << QString();
        // JSON null is treated like a missing value for both fields and, unlike a wrong type, logs
        // nothing.
        QTest::addRow("null nickname takes the username") << uR"({"nickname":null,"username":"xh","email":null})"_s << u"xh"_s << QString() << QString();
        QTest::addRow("not JSON") << u"{broken"_s << QString() << QString() << u"加载用户信息失败: "_s;
        // The failure on the e-mail comes after the name was taken over, so the name stays, the
        // e-mail remains empty and the error is still logged.
        QTest::addRow("a number e-mail keeps the name") << uR"({"nickname":"星河","email":5})"_s << u"星河"_s << QString() << u"加载用户信息失败: "_s;
    }

    void prefill()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, diagnostic);
        TestEnv env;
        // Only the signed-out row has a null string; it leaves the key absent instead of storing
        // an empty record.
        if (!stored.isNull()) {
            PreferenceStore::instance()->setString(u"user_data"_s, stored);
        }
        // The capture has to enclose the constructor, since the prefill and its error message
        // happen there.
        Diagnostics::startCapture();
        SupportPageController controller;
        const QStringList lines = Diagnostics::stopCapture();
        QCOMPARE(controller.name(), name);
        QCOMPARE(controller.email(), email);
        QCOMPARE(controller.subject(), QString());
        if (diagnostic.isEmpty()) {
            QVERIFY(lines.filter(u"加载用户信息失败"_s).isEmpty());
        } else {
            QCOMPARE(lines.filter(u"加载用户信息失败"_s).size(), 1);
            // Only the prefix is compared, which leaves the error detail after it free to vary.
            QVERIFY(lines.filter(u"加载用户信息失败"_s).first().startsWith(diagnostic));
        }
        // The stored record itself never reaches the console.
        QVERIFY(lines.filter(u"星河"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupport)
#include "tst_support.moc"
