/*
 * Replaces the macro from which Qt Test builds its main functions, so that they end in
 * QmlWarnings::exec() instead of QTest::qExec(). qtest.h has to be included first: its include
 * guard then keeps a later include from defining the macro again.
 */
#pragma once

// Included before every test source (see tests/CMakeLists.txt): each test's main, whichever
// QTEST_*MAIN it uses, runs its functions with the QML warning guard in place.
#include "qmlwarnings.h"

#include <QtTest/qtest.h>

#undef QTEST_MAIN_WRAPPER
// The variadic part holds the statements of the chosen QTEST_*MAIN, such as creating the
// application object. They run before tc is constructed, so the test object's constructor can
// already rely on the application, and after initMain, which has to act before it exists.
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                                                                    \
    int main(int argc, char *argv[])                                                                                                                           \
    {                                                                                                                                                          \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                                                                     \
        __VA_ARGS__                                                                                                                                            \
        TestObject tc;                                                                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                                                             \
        return QmlWarnings::exec(&tc, argc, argv);                                                                                                             \
    }
