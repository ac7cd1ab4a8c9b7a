/*
 * Checks the form rules of the real-name page. Each row fills in a name and an id number, confirms
 * that no error shows before submitting, then submits and compares both error texts. Whether
 * submittingChanged was emitted tells if the form was let through.
 */
#include "realnameverificationpagecontroller.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class RealNameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty error column means that the field is accepted. The rules covered are about length:
    // at least 2 code units for the name and exactly 18 for the id number.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("idError");
        const QString valid = u"110105199003071239"_s;
        QTest::addRow("both empty") << QString() << QString() << u"请输入真实姓名"_s << u"请输入身份证号码"_s;
        QTest::addRow("one character") << u"张"_s << valid << u"姓名至少需要2个字符"_s << QString();
        QTest::addRow("two characters") << u"张三"_s << valid << QString() << QString();
        // Lengths count UTF-16 code units: one character outside the basic plane is two.
        QTest::addRow("one supplementary character") << u"𠀀"_s << valid << QString() << QString();
        QTest::addRow("blanks count") << u" 张"_s << valid << QString() << QString();
        // The name is not trimmed before it is measured, so two blanks reach the minimum of 2.
        QTest::addRow("only blanks") << u"  "_s << valid << QString() << QString();
        QTest::addRow("17 characters") << u"张三"_s << u"11010519900307123"_s << QString() << u"身份证号码必须为18位"_s;
        QTest::addRow("19 characters") << u"张三"_s << u"1101051990030712391"_s << QString() << u"身份证号码必须为18位"_s;
        // Only the length of the id number decides here; its characters are not looked at.
        QTest::addRow("18 with letters") << u"张三"_s << u"abcdefghijklmnopqr"_s << QString() << QString();
        // 17 digits and one blank make 18, so this passes where the same digits without the blank
        // are refused.
        QTest::addRow("18 with a trailing blank") << u"张三"_s << u"11010519900307123 "_s << QString() << QString();
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, idNumber);
        QFETCH(QString, nameError);
        QFETCH(QString, idError);
        TestEnv env;
        RealNameVerificationPageController controller;
        controller.setName(name);
        controller.setIdNumber(idNumber);
        // Nothing is checked while typing.
        QCOMPARE(controller.nameError(), QString());
        QCOMPARE(controller.idNumberError(), QString());
        // Attached after the setters, so that it records only what submitting causes.
        QSignalSpy submitting(&controller, &RealNameVerificationPageController::submittingChanged);
        controller.submitVerification();
        QCOMPARE(controller.nameError(), nameError);
        QCOMPARE(controller.idNumberError(), idError);
        // An invalid form sends nothing.
        QCOMPARE(submitting.isEmpty(), !nameError.isEmpty() || !idError.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RealNameTest)
#include "tst_realname.moc"
