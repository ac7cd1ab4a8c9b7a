#include "gameservice.h"

GameService::GameService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> GameService::loadGames()
{
    Q_EMIT changed();
    co_return;
}
