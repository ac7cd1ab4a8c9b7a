#pragma once

#include "game.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class GameListModel;
Q_MOC_INCLUDE("gamelistmodel.h")

// A titled grid of the games it is handed; it fetches nothing.
class GameListPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The games in the order given: a list of `game` values.
    Q_PROPERTY(QVariantList games READ gamesVariant WRITE setGames NOTIFY gamesChanged)
    Q_PROPERTY(GameListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY gamesChanged)

public:
    explicit GameListPageController(QObject *parent = nullptr);

    [[nodiscard]] QVariantList gamesVariant() const;
    void setGames(const QVariantList &games);
    [[nodiscard]] GameListModel *model() const { return m_model; }
    [[nodiscard]] int count() const;

    // What an opener pushes: the title, the subtitle that callers leave empty, the games.
    [[nodiscard]] static QVariantMap pageProperties(const QString &title, const QList<Game> &games);
    [[nodiscard]] static QVariantList toVariantList(const QList<Game> &games);
    [[nodiscard]] static QList<Game> fromVariantList(const QVariantList &games);

Q_SIGNALS:
    void gamesChanged();

private:
    void showVisible();

    // The games handed over; the model shows those youth mode lets through.
    QList<Game> m_all;
    GameListModel *m_model = nullptr;
};
