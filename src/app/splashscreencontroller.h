#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Drives the splash screen: the timed start sequence and the one navigation that follows.
class SplashScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SplashScreenController(QObject *parent = nullptr);

    // Called by the screen when it opens.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void logoAnimationRequested();
    void textAnimationRequested();

private:
    QCoro::Task<> runSequence();
    QCoro::Task<> checkYouthModeAndNavigate();
    void navigateToMainPage();
    void navigateToYouthModeVerification();
    bool m_started = false;
};
