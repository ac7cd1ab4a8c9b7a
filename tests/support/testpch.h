#pragma once

// Parsed once for every test of a build tree rather than once per test: Qt Test, Qt Quick and
// the other headers most tests include cost more to parse than most tests' own code. It brings
// the QML warning guard's main (testmain.h) into every test source as well.
#include "testmain.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
