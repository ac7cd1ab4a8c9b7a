/*
 * Filters the shared game catalogue down to its online games and keeps them in a list model. Each
 * change signal of the service leads to rebuild(), which refills the model only when the source
 * list differs.
 */
#include "onlinegamespagecontroller.h"

#include "gamelistmodel.h"
#include "gameservice.h"
#include "velarinapp.h"

#include <algorithm>

using namespace Qt::StringLiterals;

OnlineGamesPageController::OnlineGamesPageController(QObject *parent)
    : QObject(parent)
    , m_model(new GameListModel(this))
{
    setService(VelarinApp::instance()->gameService());
}

void OnlineGamesPageController::setService(GameService *service)
{
    if (service == m_service) {
        return;
    }
    if (m_service) {
        disconnect(m_service, nullptr, this, nullptr);
    }
    m_service = service;
    // Forces the next rebuild() to fill the model, whatever the new service's list looks like.
    m_derived = false;
    if (m_service) {
        connect(m_service, &GameService::changed, this, &OnlineGamesPageController::rebuild);
    }
    rebuild();
    Q_EMIT serviceChanged();
}

void OnlineGamesPageController::rebuild()
{
    const QList<Game> games = m_service ? m_service->games() : QList<Game> {};
    // Compares buffer and size instead of every game. m_source shares the buffer it was copied
    // from, so a later write to the catalogue's list detaches and changes the address.
    if (!m_derived || games.constData() != m_source.constData() || games.size() != m_source.size()) {
        m_source = games;
        m_derived = true;
        m_model->setGames(onlineGames(games));
    }
    // Emitted even when the games are the same, because loadError and retrying are announced by
    // this signal too.
    Q_EMIT changed();
}

QList<Game> OnlineGamesPageController::onlineGames(const QList<Game> &games)
{
    QList<Game> online;
    for (const Game &game : games) {
        if (game.isOnlineGame) {
            online.append(game);
        }
    }
    return online;
}

QString OnlineGamesPageController::countText() const
{
    return QString::number(m_model->count()) + u" 款精品在线游戏"_s;
}

bool OnlineGamesPageController::isEmpty() const
{
    return m_model->count() == 0;
}

double OnlineGamesPageController::expansionRatio(double headerHeight)
{
    // A height of 128 gives (128 - 56) / 144 = 0.5; heights outside 56 to 200 are clamped.
    return std::clamp((headerHeight - CollapsedHeight) / (ExpandedHeight - CollapsedHeight), 0.0, 1.0);
}

QString OnlineGamesPageController::loadError() const
{
    return m_service ? m_service->catalogueError() : QString();
}

bool OnlineGamesPageController::retrying() const
{
    return m_service && m_service->isLoading();
}

void OnlineGamesPageController::retry()
{
    if (m_service) {
        m_service->reload();
    }
}
