#include "gamelistpagecontroller.h"

#include "gamelistmodel.h"
#include "gameservice.h"
#include "parentalcontrolservice.h"

using namespace Qt::StringLiterals;

GameListPageController::GameListPageController(QObject *parent)
    : QObject(parent)
    , m_model(new GameListModel(this))
{
    // The list was handed over when the page opened; youth mode may change while it is shown.
    connect(ParentalControlService::events(), &ParentalControlEvents::restrictionsChanged, this, &GameListPageController::showVisible);
}

QVariantList GameListPageController::gamesVariant() const
{
    return toVariantList(m_all);
}

void GameListPageController::setGames(const QVariantList &games)
{
    m_all = fromVariantList(games);
    showVisible();
}

void GameListPageController::showVisible()
{
    m_model->setGames(GameService::visibleGames(m_all));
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
