#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The game catalogue shared by the screens.
class GameService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed out by VelarinApp")

public:
    explicit GameService(QObject *parent = nullptr);

    QCoro::Task<> loadGames();

Q_SIGNALS:
    void changed();
};
