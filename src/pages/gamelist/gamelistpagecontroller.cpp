#include "gamelistpagecontroller.h"

#include "gamelistmodel.h"

using namespace Qt::StringLiterals;

GameListPageController::GameListPageController(QObject *parent)
    : QObject(parent)
    , m_model(new GameListModel(this))
{
}

QVariantList GameListPageController::gamesVariant() const
{
    return toVariantList(m_model->games());
}

void GameListPageController::setGames(const QVariantList &games)
{
    m_model->setGames(fromVariantList(games));
    Q_EMIT gamesChanged();
}

int GameListPageController::count() const
{
    return m_model->count();
}

QVariantMap GameListPageController::pageProperties(const QString &title, const QList<Game> &games)
{
    return { { u"title"_s, title }, { u"subtitle"_s, QString() }, { u"games"_s, toVariantList(games) } };
}

QVariantList GameListPageController::toVariantList(const QList<Game> &games)
{
    QVariantList list;
    list.reserve(games.size());
    for (const Game &game : games) {
        list.append(QVariant::fromValue(game));
    }
    return list;
}

QList<Game> GameListPageController::fromVariantList(const QVariantList &games)
{
    QList<Game> list;
    list.reserve(games.size());
    for (const QVariant &value : games) {
        // Anything that is not a game record is left out rather than shown as an empty card.
        if (value.canConvert<Game>()) {
            list.append(value.value<Game>());
        }
    }
    return list;
}
