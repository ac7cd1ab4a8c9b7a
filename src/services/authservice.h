#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The account service: sign-in, the current user, sign-out, deletion and recovery.
class AuthService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed out by VelarinApp")

public:
    explicit AuthService(QObject *parent = nullptr);
};
