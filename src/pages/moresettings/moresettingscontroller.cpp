/*
 * Sends the account-deletion request and reports its outcome in the message queue. The invokable
 * method starts a coroutine without waiting for it; a refusal shows the service's error text and
 * does no navigation.
 */
#include "moresettingscontroller.h"

#include "authservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QPointer>

using namespace Qt::StringLiterals;

MoreSettingsController::MoreSettingsController(QObject *parent)
    : QObject(parent)
{
}

void MoreSettingsController::requestAccountDeletion()
{
    requestDeletion();
}

QCoro::Task<> MoreSettingsController::requestDeletion()
{
    // The controller can be destroyed during the await, so this pointer is tested before going on.
    QPointer<MoreSettingsController> self(this);
    const QVariantMap result = co_await VelarinApp::instance()->authService()->requestAccountDeletion();
    if (!self) {
        co_return;
    }
    if (result.value(u"success"_s).toBool()) {
        // The account service has already signed out: start over from the splash screen.
        MessageQueue::instance()->success(u"账号注销请求已提交"_s);
        Navigation::instance()->clearAndOpenRoute(u"/"_s);
    } else {
        MessageQueue::instance()->failure(result.value(u"error"_s).toString());
    }
}
