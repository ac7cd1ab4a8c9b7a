#pragma once

#include "user.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// Refreshes the stored account from the service so that the VIP state shown is current.
class VipService : public QObject
{
    Q_OBJECT

public:
    explicit VipService(QObject *parent = nullptr);

    // The account as the service now reports it, stored in full as "user_data"; the stored
    // account when the service does not give one; nothing when signed out or nothing readable
    // is stored.
    QCoro::Task<std::optional<User>> getUserVipInfo();
};
