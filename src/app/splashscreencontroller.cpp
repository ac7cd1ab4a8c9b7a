#include "splashscreencontroller.h"

#include "diagnostics.h"
#include "navigation.h"
#include "parentalcontrolservice.h"

#include <QCoroTimer>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// The splash screen is gone by the time the gate closes, so this outlives it: it waits on
// the navigation stack alone and touches nothing of the screen.
QCoro::Task<> reportVerificationResult(int requestId)
{
    const std::optional<QVariant> result = co_await Navigation::instance()->resultOf(requestId);
    // Replacing hands back no result, so today this always reads null.
    const QVariant value = result.value_or(QVariant());
    Diagnostics::line(u"DEBUG: 青少年模式验证返回结果: "_s + (value.isNull() ? u"null"_s : value.toString()));
}
}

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
    ParentalControlService *parental = ParentalControlService::instance();
    if (!parental->isYouthModeEnabled()) {
        navigateToMainPage();
        co_return;
    }
    // Asked for its side effect: a new day's figures are reset before the gate reads them.
    // The gate is shown whatever the answer.
    parental->isTimeExceeded();
    navigateToYouthModeVerification();
}

void SplashScreenController::navigateToMainPage()
{
    Navigation::instance()->replace(u"MainPage"_s, { { u"isYouthMode"_s, false } }, Navigation::Fade);
}

void SplashScreenController::navigateToYouthModeVerification()
{
    // The gate's request number ties its closing to the diagnostic line below.
    const int requestId = Navigation::instance()->replace(u"YouthModeVerificationPage"_s, {}, Navigation::Fade);
    if (requestId > 0) {
        reportVerificationResult(requestId);
    }
}
