/*
 * Counts the service's games per category and chooses which of the service's two list models the
 * panel shows. A tap changes m_selected first and then asks the service to filter or to drop its
 * filters. The service's changed signal leads to onServiceChanged(), which recounts only for a
 * different game list but announces the panel each time. Without a service the counts are zeros
 * and the panel model is null, while the selection still follows taps.
 */
#include "categoriespagecontroller.h"

#include "gamecategory.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "velarinapp.h"

using namespace Qt::StringLiterals;

CategoriesPageController::CategoriesPageController(QObject *parent)
    : QObject(parent)
    , m_counts(GameCategory::all().size(), 0)
{
    setService(VelarinApp::instance()->gameService());
}

void CategoriesPageController::setService(GameService *service)
{
    if (service == m_service) {
        return;
    }
    if (m_service) {
        disconnect(m_service, nullptr, this, nullptr);
    }
    m_service = service;
    // The remembered list belongs to the previous service, so the next call must count whatever it
    // holds.
    m_counted = false;
    if (m_service) {
        connect(m_service, &GameService::changed, this, &CategoriesPageController::onServiceChanged);
    }
    // Run before serviceChanged goes out, so a handler of that signal already reads the new
    // service's counts.
    onServiceChanged();
    Q_EMIT serviceChanged();
}

void CategoriesPageController::onServiceChanged()
{
    const QList<Game> games = m_service ? m_service->games() : QList<Game> {};
    // Copies of a QList share storage until one is written to, so the same pointer and size mean
    // the list already counted. Holding m_countedFrom keeps that storage alive, so a different
    // list cannot turn up at its address.
    if (!m_counted || games.constData() != m_countedFrom.constData() || games.size() != m_countedFrom.size()) {
        m_countedFrom = games;
        m_counted = true;
        const QList<int> counts = countsFor(games);
        if (counts != m_counts) {
            m_counts = counts;
            Q_EMIT countsChanged();
        }
    }
    // Sent even when the counts stand, because the loading state, the error and the filtered rows
    // can change while the game list stays the same.
    Q_EMIT panelChanged();
}

QList<int> CategoriesPageController::countsFor(const QList<Game> &games)
{
    const QList<GameCategory> &categories = GameCategory::all();
    QList<int> counts(categories.size(), 0);
    for (const Game &game : games) {
        for (const GameCategory &category : categories) {
            // Letter case counts here: "Action" is in no entry.
            if (game.category == category.code) {
                // The index must be the entry's position, 0 to size - 1, as counts has one slot
                // per entry. A game that matches no entry is counted nowhere, so the sum can be
                // below games.size().
                ++counts[category.index];
                break;
            }
        }
    }
    return counts;
}

GameListModel *CategoriesPageController::panelModel() const
{
    if (!m_service) {
        return nullptr;
    }
    // With nothing selected the panel shows the catalogue, whatever filter the service still
    // holds from an earlier visit.
    return m_selected.isEmpty() ? m_service->gamesModel() : m_service->filteredGamesModel();
}

QString CategoriesPageController::panelTitle() const
{
    if (m_selected.isEmpty()) {
        return u"全部游戏"_s;
    }
    const std::optional<GameCategory> category = GameCategory::fromCode(m_selected);
    // A code without an entry serves as its own title.
    return category ? category->name : m_selected;
}

QString CategoriesPageController::panelIcon() const
{
    if (m_selected.isEmpty()) {
        return u"grid_view"_s;
    }
    const std::optional<GameCategory> category = GameCategory::fromCode(m_selected);
    return category ? category->icon : u"category"_s;
}

int CategoriesPageController::panelCount() const
{
    const GameListModel *model = panelModel();
    return model ? model->count() : 0;
}

QString CategoriesPageController::countText() const
{
    return QString::number(panelCount()) + u" 款精选游戏"_s;
}

void CategoriesPageController::toggle(const QString &code)
{
    m_selected = m_selected == code ? QString() : code;
    Q_EMIT selectedCategoryChanged();
    Q_EMIT panelChanged();
    if (!m_service) {
        return;
    }
    if (!m_selected.isEmpty()) {
        m_service->startFilterByCategory(m_selected);
    } else {
        m_service->clearFilters();
    }
}

void CategoriesPageController::showAll()
{
    m_selected.clear();
    Q_EMIT selectedCategoryChanged();
    Q_EMIT panelChanged();
    if (m_service) {
        m_service->clearFilters();
    }
}

QString CategoriesPageController::loadError() const
{
    return m_service ? m_service->catalogueError() : QString();
}

bool CategoriesPageController::retrying() const
{
    return m_service && m_service->isLoading();
}

void CategoriesPageController::retry()
{
    if (m_service) {
        m_service->reload();
    }
}
