#pragma once

#include <QString>

class QObject;
#include <QtGlobal>

class QMessageLogContext;

// A QML warning is a fault: a binding that fails, a type error, a component that cannot be
// created, an undefined reference. The test support fails the running test function on any
// of them, in every test, without the test asking: every test's main (QTEST_MAIN and its kin,
// see testmain.h) runs the test functions through exec(), which puts the guard above the
// message handler that Qt Test installs; the guard passes every message on to it.
namespace QmlWarnings
{
// Puts the guard on top of the current message handler (idempotent).
void install();
// Whether a message comes from the QML engine or a QML file.
[[nodiscard]] bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message);
// Warnings seen since the start.
[[nodiscard]] int count();
// QTest::qExec with the guard in place; the number of failures, and one more for a QML
// warning printed outside any test function.
int exec(QObject *testObject, int argc, char **argv);
}
