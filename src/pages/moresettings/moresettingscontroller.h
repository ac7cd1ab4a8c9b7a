#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The further settings: asking the service to delete the account, through the application
// root's shared account service.
class MoreSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MoreSettingsController(QObject *parent = nullptr);

    // The deletion dialog's "确认注销".
    Q_INVOKABLE void requestAccountDeletion();
    QCoro::Task<> requestDeletion();
};
