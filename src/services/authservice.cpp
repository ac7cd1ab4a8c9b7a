#include "authservice.h"

AuthService::AuthService(QObject *parent)
    : QObject(parent)
{
}
