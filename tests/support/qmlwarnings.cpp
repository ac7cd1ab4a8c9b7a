/*
 * Sits above the current Qt message handler, passes each message down, then turns QML warnings
 * into test failures. A warning inside a test function fails that function; one outside sets
 * s_outsideTest, which exec() adds to its result and the exit handler turns into exit status 1.
 * exec() has to install the guard between qInit and qRun, because qInit puts in a handler of its
 * own.
 */
#include "qmlwarnings.h"

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace
{
QtMessageHandler s_below = nullptr;
std::atomic<int> s_count { 0 };
std::atomic<bool> s_outsideTest { false };

// The handler below gets the message first, but its verdict does not come back, so
// QTest::ignoreMessage does not exempt a QML warning.
void failOnQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_below) {
        s_below(type, context, message);
    }
    if (!QmlWarnings::isQmlWarning(type, context, message)) {
        return;
    }
    ++s_count;
    if (QTest::currentTestFunction() != nullptr) {
        // One failure per function is enough; later warnings only raise s_count.
        if (!QTest::currentTestFailed()) {
            const QByteArray text = "QML warning: " + message.toUtf8();
            QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.line);
        }
        return;
    }
    // Between test functions or after the last one: nothing to attach the failure to, so the
    // whole executable fails when it exits.
    std::fprintf(stderr, "FAIL: QML warning outside a test function: %s\n", qPrintable(message));
    s_outsideTest = true;
}

void exitWithFailureIfWarned()
{
    // An exit handler must not call std::exit again, so std::_Exit sets the status.
    if (s_outsideTest) {
        std::_Exit(1);
    }
}
}

namespace QmlWarnings
{
void install()
{
    static const bool registered = [] {
        std::atexit(exitWithFailureIfWarned);
        return true;
    }();
    Q_UNUSED(registered);
    const QtMessageHandler previous = qInstallMessageHandler(failOnQmlWarning);
    // On a repeated call the guard is already on top; kept as s_below, it would call itself
    // without end.
    if (previous != failOnQmlWarning) {
        s_below = previous;
    }
}

bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg) {
        return false;
    }
    const QLatin1StringView category(context.category ? context.category : "");
    if (category == "qml"_L1 || category == "js"_L1 || category.startsWith("qt.qml"_L1)) {
        return true;
    }
    if (context.file && QLatin1StringView(context.file).endsWith(".qml"_L1)) {
        return true;
    }
    // Without a useful category or file the text decides: "qrc:/Main.qml:12: TypeError" counts.
    return message.contains(u".qml:"_s) || message.startsWith(u"qrc:"_s) || message.startsWith(u"QQmlComponent:"_s)
        || message.contains(u"Cannot instantiate"_s);
}

int count()
{
    return s_count;
}

int exec(QObject *testObject, int argc, char **argv)
{
    // qExec's three steps, with the guard put above the handler that qInit installs.
    QTest::qInit(testObject, argc, argv);
    install();
    const int failures = QTest::qRun();
    QTest::qCleanup();
    return failures + (s_outsideTest ? 1 : 0);
}
}
