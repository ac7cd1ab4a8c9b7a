/*
 * Checks that a QML warning turns a passing test into a failing one, and that the filter behind
 * this picks out the right messages. The first test plays two parts, chosen by the environment
 * variable LUMORA_BROKEN_QML: the parent starts this executable again with the variable set, and
 * the child loads the QML found in it. The parent then expects the child to fail.
 */
#include "qmlwarnings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// The test support fails any test in which QML prints a warning. Proven on a deliberately
// broken file, in a child run of this executable, so that this run itself stays green.
class QmlWarningsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each snippet is valid enough to be instantiated and warns only while it runs: through an
    // unknown name, a string bound to an int, or console.warn.
    void brokenQmlFailsTheTest_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addRow("undefined reference") << QByteArray("import QtQuick\nItem { width: noSuchThing.width }\n");
        QTest::addRow("type error") << QByteArray("import QtQuick\nItem { property bool flag: false; property int n: flag ? 1 : \"one\" }\n");
        QTest::addRow("console warning") << QByteArray("import QtQuick\nItem { Component.onCompleted: console.warn(\"careful\") }\n");
    }

    void brokenQmlFailsTheTest()
    {
        QFETCH(QByteArray, qml);
        if (qEnvironmentVariableIsSet("LUMORA_BROKEN_QML")) {
            // The child: load the broken file; the guard is what fails this run.
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData(qgetenv("LUMORA_BROKEN_QML"), QUrl(u"qrc:/broken/Broken.qml"_s));
            std::unique_ptr<QObject> object(component.create());
            // The object is created in spite of the warning, so this check passes and cannot be
            // the cause of the child's failure.
            QVERIFY(object);
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LUMORA_BROKEN_QML"_s, QString::fromUtf8(qml));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The argument has the form function:tag, so the child runs this one row and nothing else.
        child.start(QCoreApplication::applicationFilePath(), { u"brokenQmlFailsTheTest:%1"_s.arg(QString::fromUtf8(QTest::currentDataTag())) });
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitCode() != 0, output.constData());
        // A non-zero exit code could also come from a crash. The output must show a reported test
        // failure that names a QML warning.
        QVERIFY2(output.contains("FAIL!") && output.contains("QML warning"), output.constData());
    }

    void sortsQmlWarningsFromTheRest()
    {
        // This context has both a .qml file and the category "qml"; the next has neither. A
        // warning under the second one therefore counts only when its text names a .qml file, and
        // a debug message does not count even when it comes from QML.
        const QMessageLogContext fromQml("qrc:/qt/qml/Lumora/src/app/Main.qml", 12, nullptr, "qml");
        const QMessageLogContext fromNetwork(nullptr, 0, nullptr, "qt.network.ssl");
        QVERIFY(QmlWarnings::isQmlWarning(QtWarningMsg, fromQml, u"ReferenceError"_s));
        QVERIFY(QmlWarnings::isQmlWarning(QtWarningMsg, fromNetwork, u"Main.qml: Cannot instantiate bound component outside its creation context"_s));
        QVERIFY(!QmlWarnings::isQmlWarning(QtWarningMsg, fromNetwork, u"QSslSocket: cannot resolve"_s));
        QVERIFY(!QmlWarnings::isQmlWarning(QtDebugMsg, fromQml, u"a debug line"_s));
    }
};

QTEST_MAIN(QmlWarningsTest)
#include "tst_qmlwarnings.moc"
