/*
 * Links the search field, history, category chips and sort choice to the game service, and fills a
 * list model with a sorted copy of the service's results. Typing stores the text and asks the
 * service to search; its changed signal leads to refreshResults, which sorts again only if the
 * games or the order differ. The body shown depends on the query as well as the model's count, so
 * a change of either emits resultsChanged.
 */
#include "searchpagecontroller.h"

#include "gamecategory.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

SearchPageController::SearchPageController(QObject *parent)
    : QObject(parent)
    , m_sortOption(u"推荐"_s)
    , m_history(seedHistory())
    , m_results(new GameListModel(this))
{
    // Comes after the initializers because it ends in refreshResults, which needs the model and
    // the sort option.
    setService(VelarinApp::instance()->gameService());
}

void SearchPageController::setService(GameService *service)
{
    if (service == m_service) {
        return;
    }
    if (m_service) {
        disconnect(m_service, nullptr, this, nullptr);
    }
    m_service = service;
    // Forces the next refresh to fill the model from the new service. Without a service the list
    // becomes empty.
    m_resultsValid = false;
    if (m_service) {
        connect(m_service, &GameService::changed, this, &SearchPageController::refreshResults);
    }
    refreshResults();
    Q_EMIT serviceChanged();
}

QStringList SearchPageController::seedHistory()
{
    // Five entries, which leaves room for five new ones before the limit of ten drops the last.
    return { u"王者荣耀"_s, u"原神"_s, u"和平精英"_s, u"明日方舟"_s, u"崩坏：星穹铁道"_s };
}

QStringList SearchPageController::hotTitles()
{
    return { u"王者荣耀"_s, u"原神"_s, u"和平精英"_s, u"明日方舟"_s, u"崩坏3"_s, u"第五人格"_s, u"球球大作战"_s, u"开心消消乐"_s, u"植物大战僵尸"_s,
        u"CF手游"_s };
}

QStringList SearchPageController::sortOptions()
{
    // These texts are also the keys that sorted() compares with, so a changed label must change
    // there too.
    return { u"推荐"_s, u"评分"_s, u"下载量"_s, u"最新"_s, u"大小"_s };
}

void SearchPageController::setGridMode(bool grid)
{
    if (grid != m_gridMode) {
        m_gridMode = grid;
        Q_EMIT gridModeChanged();
    }
}

QString SearchPageController::selectedCategoryName() const
{
    if (m_selectedCategory.isEmpty()) {
        return {};
    }
    const std::optional<GameCategory> category = GameCategory::fromCode(m_selectedCategory);
    // A code without a known category is shown as it is, so the filter chip is not blank.
    return category ? category->name : m_selectedCategory;
}

SearchPageController::Body SearchPageController::body() const
{
    // An empty query means Home even when the model holds games.
    if (m_query.isEmpty()) {
        return Home;
    }
    return m_results->count() == 0 ? NoResults : Results;
}

QString SearchPageController::countText() const
{
    return u"找到 "_s + QString::number(m_results->count()) + u" 款游戏"_s;
}

void SearchPageController::setQuery(const QString &text)
{
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
        Q_EMIT resultsChanged();
    }
}

void SearchPageController::refreshResults()
{
    const QList<Game> games = m_service ? m_service->filteredGames() : QList<Game> {};
    // Most notifications (a request starting) leave the list alone: nothing to re-sort then.
    if (!m_resultsValid || games.constData() != m_resultsSource.constData() || games.size() != m_resultsSource.size() || m_resultsSortedBy != m_sortOption) {
        // Keeping the list shares its buffer and holds it alive. A later write by another holder
        // must detach to a new address, so the same address and size mean unchanged games, without
        // comparing them one by one.
        m_resultsSource = games;
        m_resultsSortedBy = m_sortOption;
        m_resultsValid = true;
        m_results->setGames(sorted(games, m_sortOption));
    }
    Q_EMIT resultsChanged();
}

std::optional<double> SearchPageController::sizeInBytes(const QString &size)
{
    // The first group takes "2", "1.5" or ".5", the second the unit letter; "B" and "iB" endings
    // are optional and make no difference. "1.5 GB" gives 1.5 and "g", so 1.5 × 1024³ =
    // 1610612736. "1,5 GB" does not match.
    static const QRegularExpression pattern(u"^\\s*(\\d+(?:\\.\\d+)?|\\.\\d+)\\s*([kmgt]?)(?:i?b)?\\s*$"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(size);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    // A run of digits too long for a double overflows and counts as unreadable.
    if (!ok) {
        return std::nullopt;
    }
    const QString unit = match.captured(2).toLower();
    // A bare number carries no unit to say otherwise: bytes.
    double factor = 1.0;
    if (unit == u"k"_s) {
        factor = 1024.0;
    } else if (unit == u"m"_s) {
        factor = 1024.0 * 1024.0;
    } else if (unit == u"g"_s) {
        factor = 1024.0 * 1024.0 * 1024.0;
    } else if (unit == u"t"_s) {
        factor = 1024.0 * 1024.0 * 1024.0 * 1024.0;
    }
    return number * factor;
}

QList<Game> SearchPageController::sorted(const QList<Game> &games, const QString &option)
{
    if (option == u"推荐"_s || !sortOptions().contains(option)) {
        return games;
    }
    // Positions are sorted instead of games, so the lookups by index stay valid throughout.
    // Ratings 4.1, 4.8, 4.1 turn 0, 1, 2 into 1, 0, 2: the stable sort keeps the two equal games
    // in their order.
    QList<qsizetype> order(games.size());
    std::iota(order.begin(), order.end(), 0);
    if (option == u"评分"_s) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return games[a].rating > games[b].rating;
        });
    } else if (option == u"下载量"_s) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return games[a].downloads > games[b].downloads;
        });
    } else if (option == u"最新"_s) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return games[a].releaseDate > games[b].releaseDate;
        });
    } else {
        // Only "大小" can get here, as unknown options returned above. Each size is parsed once up
        // front rather than in every comparison.
        QList<std::optional<double>> sizes;
        sizes.reserve(games.size());
        for (const Game &game : games) {
            sizes.append(sizeInBytes(game.size));
        }
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            // A readable size goes before an unreadable one, and two unreadable ones count as
            // equal, which keeps the ordering consistent as the sort requires. "850MB", "?", "2
            // GB" come out as 2, 0, 1.
            if (!sizes[a] || !sizes[b]) {
                return sizes[a].has_value() && !sizes[b].has_value();
            }
            return *sizes[a] > *sizes[b];
        });
    }
    QList<Game> result;
    result.reserve(games.size());
    for (qsizetype index : std::as_const(order)) {
        result.append(games[index]);
    }
    return result;
}

void SearchPageController::onSearchChanged(const QString &text)
{
    // Stored before the service is asked, so a changed signal sent during that call already meets
    // the new query.
    setQuery(text);
    if (m_service) {
        m_service->startSearchGames(text);
    }
}

void SearchPageController::onSearchSubmitted(const QString &text)
{
    // A text already in the history keeps its place. A new one goes to the front, and with ten
    // entries present the last one drops out.
    if (!text.isEmpty() && !m_history.contains(text)) {
        m_history.prepend(text);
        while (m_history.size() > MaxHistory) {
            m_history.removeLast();
        }
        Q_EMIT historyChanged();
    }
    Q_EMIT focusReleased();
}

void SearchPageController::selectHistoryItem(const QString &text)
{
    // Submitting only records the text and releases the focus, so the search has to be started
    // here.
    onSearchChanged(text);
    onSearchSubmitted(text);
}

void SearchPageController::clearSearch()
{
    setQuery(QString());
    if (m_service) {
        m_service->clearFilters();
    }
    Q_EMIT focusRequested();
}

void SearchPageController::clearHistory()
{
    if (!m_history.isEmpty()) {
        m_history.clear();
        Q_EMIT historyChanged();
    }
}

void SearchPageController::chooseCategory(const QString &code)
{
    // Must be set before the field is filled below, since selectedCategoryName() reads it.
    m_selectedCategory = code;
    Q_EMIT selectedCategoryChanged();
    if (m_service) {
        m_service->startFilterByCategory(code);
    }
    // Setting the field this way is not typing: no search is started.
    setQuery(selectedCategoryName());
}

void SearchPageController::removeCategoryFilter()
{
    m_selectedCategory.clear();
    Q_EMIT selectedCategoryChanged();
    if (m_service) {
        m_service->clearFilters();
    }
}

void SearchPageController::applySorting(const QString &option)
{
    if (!sortOptions().contains(option)) {
        return;
    }
    if (option != m_sortOption) {
        m_sortOption = option;
        Q_EMIT sortOptionChanged();
        // The games are the same, but the remembered sort option now differs, so this does sort
        // again.
        refreshResults();
    }
    MessageQueue::instance()->post(u"按 "_s + option + u" 排序"_s, MessageQueue::Info);
}

void SearchPageController::openDetail(const Game &game)
{
    // The variant carries its own copy of the game, independent of the list in this model.
    Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"gameId"_s, game.id } });
}
