/*
 * Derives four rows of games from one catalogue list and opens the pages behind them. The list
 * comes from the service or, after showGamesForTesting(), from the games handed in there. Both
 * ways of setting a source lead to rebuild(), as does the service's change signal, and rebuild()
 * fills the row models. The list openers then read the featured and popular models, or m_source
 * for the newest games. Loading state and errors are asked of the service on demand, with
 * changed() telling the view to read them again.
 */
#include "homepagecontroller.h"

#include "gamecardcontroller.h"
#include "gamelistmodel.h"
#include "gamelistpagecontroller.h"
#include "gameservice.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

// The models must exist before the body runs, since setService() leads to rebuild(), which writes
// to them.
HomePageController::HomePageController(QObject *parent)
    : QObject(parent)
    , m_featured(new GameListModel(this))
    , m_online(new GameListModel(this))
    , m_newest(new GameListModel(this))
    , m_popular(new GameListModel(this))
{
    setService(VelarinApp::instance()->gameService());
}

void HomePageController::setService(GameService *service)
{
    if (service == m_service) {
        return;
    }
    if (m_service) {
        // Without this the former service would go on triggering rebuild() here.
        disconnect(m_service, nullptr, this, nullptr);
    }
    m_service = service;
    m_shownForTesting.reset();
    // Two empty lists look the same to rebuild(), so clearing the flag is what forces the rows to
    // be derived for the new source.
    m_derived = false;
    if (m_service) {
        connect(m_service, &GameService::changed, this, &HomePageController::rebuild);
    }
    rebuild();
    Q_EMIT serviceChanged();
}

bool HomePageController::isLoading() const
{
    // The kept catalogue stays on screen while the fresh one is fetched: that is its purpose.
    return m_service && m_service->isLoading() && !m_service->showingCachedGames();
}

QString HomePageController::loadError() const
{
    return m_service ? m_service->catalogueError() : QString();
}

void HomePageController::retry()
{
    if (m_service) {
        m_service->reload();
    }
}

QList<Game> HomePageController::catalogue() const
{
    if (m_shownForTesting) {
        return *m_shownForTesting;
    }
    return m_service ? m_service->games() : QList<Game> {};
}

void HomePageController::showGamesForTesting(const QVariantList &games)
{
    QList<Game> shown;
    for (const QVariant &value : games) {
        if (value.canConvert<Game>()) {
            shown.append(value.value<Game>());
        }
    }
    // Must come before the assignment, because setService() clears the list for testing. With no
    // service set it returns early, so the steps below do their own rebuild.
    setService(nullptr);
    m_shownForTesting = shown;
    m_derived = false;
    rebuild();
}

void HomePageController::rebuild()
{
    QList<Game> featured;
    if (m_shownForTesting) {
        std::copy_if(m_shownForTesting->cbegin(), m_shownForTesting->cend(), std::back_inserter(featured), [](const Game &game) {
            return game.isFeatured;
        });
    } else if (m_service) {
        featured = m_service->featuredGames();
    }
    // Refreshed on each call, outside the check below, which compares the catalogue and not the
    // featured games.
    m_featured->setGames(featured);

    const QList<Game> games = catalogue();
    // A notification that left the catalogue alone (a filter or search elsewhere) keeps the
    // rows as they are.
    if (!m_derived || games.constData() != m_source.constData() || games.size() != m_source.size()) {
        // Holding a shared copy makes the pointer comparison valid: the buffer cannot be freed and
        // reused at the same address, and a change made elsewhere detaches to a new one.
        m_source = games;
        m_derived = true;
        QList<Game> online;
        // Most of the catalogue: rows of it, not copies of its records.
        QList<int> popular;
        for (qsizetype i = 0; i < games.size(); ++i) {
            const Game &game = games.at(i);
            if (game.isOnlineGame && online.size() < OnlineRowSize) {
                online.append(game);
            }
            if (isPopular(game)) {
                // The positions refer to `games`, so setRows() has to receive this same list.
                // Unlike the online row, this one has no size limit.
                popular.append(static_cast<int>(i));
            }
        }
        m_online->setGames(online);
        // mid() clips at the end, so a catalogue of four gives a row of four.
        m_newest->setGames(games.mid(0, NewestRowSize));
        m_popular->setRows(games, popular);
    }
    // Sent even when the rows stay, as isLoading and loadError notify through it too.
    Q_EMIT changed();
}

void HomePageController::setCurrentCarouselIndex(int index)
{
    if (index != m_carouselIndex) {
        m_carouselIndex = index;
        Q_EMIT currentCarouselIndexChanged();
    }
}

QString HomePageController::formatDownloads(qint64 count)
{
    // The unit is chosen before rounding to one decimal: 99999999 reads 10000.0万, 100000000 reads
    // 1.0亿.
    if (count > 99999999) {
        return QString::number(static_cast<double>(count) / 100000000.0, 'f', 1) + u"亿"_s;
    }
    if (count < 10000) {
        return QString::number(count);
    }
    return QString::number(static_cast<double>(count) / 10000.0, 'f', 1) + u"万"_s;
}

double HomePageController::slideScale(double distance)
{
    static const QEasingCurve easeOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    // The side does not matter: -1 and 1 both give 0.7 before easing. At distance 4 the result
    // would be -0.2 and is clamped to 0.
    const double linear = std::clamp(1.0 - 0.3 * std::abs(distance), 0.0, 1.0);
    return easeOut.valueForProgress(linear);
}

QString HomePageController::ratingText(double rating)
{
    return Game::formatRating(rating);
}

void HomePageController::openSearch()
{
    Navigation::instance()->push(u"SearchPage"_s);
}

void HomePageController::openDetail(const Game &game)
{
    Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"gameId"_s, game.id } });
}

void HomePageController::openFeaturedList()
{
    Navigation::instance()->push(u"GameListPage"_s, GameListPageController::pageProperties(u"精选推荐"_s, m_featured->games()));
}

void HomePageController::openNewestList()
{
    // Cut from m_source because the newest row's model holds at most six games, fewer than this
    // page shows.
    Navigation::instance()->push(u"GameListPage"_s, GameListPageController::pageProperties(u"最新上架"_s, m_source.mid(0, NewestListSize)));
}

void HomePageController::openPopularList()
{
    Navigation::instance()->push(u"GameListPage"_s, GameListPageController::pageProperties(u"热门游戏"_s, m_popular->games()));
}

void HomePageController::openOnlineGames()
{
    Navigation::instance()->push(u"OnlineGamesPage"_s);
}
