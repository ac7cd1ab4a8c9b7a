#include "gameservice.h"

#include "apiclient.h"
#include "gameanswers.h"
#include "gamelistmodel.h"

#include <QPointer>

using namespace Qt::StringLiterals;

GameService::GameService(QObject *parent)
    : QObject(parent)
    , m_gamesModel(new GameListModel(this))
    , m_featuredModel(new GameListModel(this))
    , m_filteredModel(new GameListModel(this))
{
}

const QList<Game> &GameService::filteredGames() const
{
    if (!m_filtered.isEmpty() || !m_searchQuery.isEmpty() || !m_selectedCategory.isEmpty()) {
        return m_filtered;
    }
    return m_games;
}

void GameService::notify()
{
    m_gamesModel->setGames(m_games);
    m_featuredModel->setGames(m_featuredGames);
    m_filteredModel->setGames(filteredGames());
    Q_EMIT changed();
}

QCoro::Task<> GameService::loadGames()
{
    QPointer<GameService> self(this);
    const quint64 load = ++m_loadGeneration;
    const quint64 owner = claimFilteredList();
    ++m_requestsInFlight;
    notify();

    const ApiResponse response = co_await ApiClient::instance()->get(u"/games"_s, AuthMode::IfSignedIn, m_catalogueTimeout);
    if (!self) {
        co_return;
    }
    --m_requestsInFlight;
    if (load == m_loadGeneration) {
        std::optional<QList<Game>> games = GameAnswers::catalogue(response);
        setGames(games ? std::move(*games) : QList<Game> {});
        if (owner == m_filterGeneration) {
            m_filtered = m_games;
        }
    }
    notify();
}

void GameService::setGames(QList<Game> games)
{
    m_games = std::move(games);
    m_featuredGames.clear();
    m_searchKeys.clear();
    m_searchKeys.reserve(m_games.size());
    for (const Game &game : std::as_const(m_games)) {
        if (game.isFeatured) {
            m_featuredGames.append(game);
        }
        QString text = game.name.toLower();
        text += QChar(0);
        text += game.description.toLower();
        for (const QString &tag : game.tags) {
            text += QChar(0);
            text += tag.toLower();
        }
        m_searchKeys.append({ game.category.toLower(), std::move(text) });
    }
}

QCoro::Task<> GameService::filterByCategory(QString code)
{
    m_selectedCategory = code;
    if (code.isEmpty()) {
        claimFilteredList();
        m_filtered = m_games;
        notify();
        co_return;
    }
    // The code goes into the path as one segment whatever it holds.
    co_await fetchFiltered(u"/games/category/"_s + ApiClient::encodeComponent(code));
}

QCoro::Task<> GameService::searchGames(QString query)
{
    m_searchQuery = query.toLower();
    if (query.isEmpty()) {
        claimFilteredList();
        m_filtered = m_games;
        notify();
        co_return;
    }
    co_await fetchFiltered(u"/games/search?q="_s + ApiClient::encodeComponent(query));
}

QCoro::Task<> GameService::fetchFiltered(QString path)
{
    QPointer<GameService> self(this);
    const quint64 owner = claimFilteredList();
    ++m_requestsInFlight;
    notify();

    const ApiResponse response = co_await ApiClient::instance()->get(path);
    if (!self) {
        co_return;
    }
    --m_requestsInFlight;
    if (owner == m_filterGeneration) {
        // The server's list is shown as it is; the other active filter is not applied to it.
        std::optional<QList<Game>> games = GameAnswers::catalogue(response);
        m_filtered = games ? std::move(*games) : filterGamesLocally();
    }
    notify();
}

void GameService::clearFilters()
{
    claimFilteredList();
    m_searchQuery.clear();
    m_selectedCategory.clear();
    m_filtered = m_games;
    notify();
}

QList<Game> GameService::filterGamesLocally() const
{
    const QString category = m_selectedCategory.toLower();
    const QString &query = m_searchQuery;
    // Text handed in by code could hold a NUL; it is then compared field by field.
    const bool joinedSearch = !query.contains(QChar(0));
    const auto matchesQuery = [&](qsizetype i) {
        if (query.isEmpty()) {
            return true;
        }
        if (joinedSearch) {
            return m_searchKeys.at(i).text.contains(query);
        }
        const Game &game = m_games.at(i);
        return game.name.toLower().contains(query) || game.description.toLower().contains(query)
            || std::any_of(game.tags.cbegin(), game.tags.cend(), [&query](const QString &tag) {
                   return tag.toLower().contains(query);
               });
    };
    QList<Game> found;
    for (qsizetype i = 0; i < m_games.size(); ++i) {
        if ((category.isEmpty() || m_searchKeys.at(i).category == category) && matchesQuery(i)) {
            found.append(m_games.at(i));
        }
    }
    return found;
}

QCoro::Task<std::optional<Game>> GameService::getGameById(qint64 id)
{
    for (const Game &game : std::as_const(m_games)) {
        if (game.id == id) {
            co_return game;
        }
    }
    const ApiResponse response = co_await ApiClient::instance()->get(u"/games/"_s + QString::number(id));
    co_return GameAnswers::game(response);
}

QCoro::Task<QVariantMap> GameService::downloadGame(qint64 gameId)
{
    return requestAccess(u"/games/%1/download"_s.arg(gameId), GameAnswers::downloadTexts());
}

QCoro::Task<QVariantMap> GameService::playOnlineGame(qint64 gameId)
{
    return requestAccess(u"/games/%1/play"_s.arg(gameId), GameAnswers::playTexts());
}

QCoro::Task<QVariantMap> GameService::requestAccess(QString path, GameAnswers::AccessTexts texts)
{
    if (!ApiClient::storedToken()) {
        co_return GameAnswers::notSignedIn();
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(path, AuthMode::Required);
    co_return GameAnswers::access(response, texts);
}

void GameService::startLoadGames()
{
    loadGames();
}

void GameService::startFilterByCategory(const QString &code)
{
    filterByCategory(code);
}

void GameService::startSearchGames(const QString &query)
{
    searchGames(query);
}
