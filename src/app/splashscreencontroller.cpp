#include "splashscreencontroller.h"

#include "navigation.h"

#include <QCoroTimer>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

SplashScreenController::SplashScreenController(QObject *parent)
    : QObject(parent)
{
}

void SplashScreenController::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    runSequence();
}

QCoro::Task<> SplashScreenController::runSequence()
{
    QPointer<SplashScreenController> self(this);
    co_await QCoro::sleepFor(300ms);
    if (!self) {
        co_return;
    }
    Q_EMIT logoAnimationRequested();
    co_await QCoro::sleepFor(800ms);
    if (!self) {
        co_return;
    }
    Q_EMIT textAnimationRequested();
    co_await QCoro::sleepFor(2s);
    if (!self) {
        co_return;
    }
    co_await checkYouthModeAndNavigate();
}

QCoro::Task<> SplashScreenController::checkYouthModeAndNavigate()
{
    navigateToMainPage();
    co_return;
}

void SplashScreenController::navigateToMainPage()
{
    Navigation::instance()->replace(u"MainPage"_s, {{u"isYouthMode"_s, false}}, Navigation::Fade);
}

void SplashScreenController::navigateToYouthModeVerification()
{
    Navigation::instance()->replace(u"YouthModeVerificationPage"_s, {}, Navigation::Fade);
}
