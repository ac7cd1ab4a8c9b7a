#include "gameservice.h"

#include "apiclient.h"
#include "gamelistmodel.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace
{
// The catalogue envelope: status 200, `success` true and a `data` list of readable games.
std::optional<QList<Game>> gamesFrom(const ApiResponse &response)
{
    if (!response.isOk() || !response.succeeded()) {
        return std::nullopt;
    }
    const QJsonValue data = response.value("data"_L1);
    if (!data.isArray()) {
        return std::nullopt;
    }
    return Game::listFromJson(data.toArray());
}

QVariantMap notSignedIn()
{
    return {
        {u"success"_s, false},
        {u"error"_s, u"用户未登录"_s},
        {u"code"_s, u"LOGIN_REQUIRED"_s},
        {u"message"_s, u"请登录后再进行游戏"_s},
    };
}

// The answer's value when it has one (any JSON kind, as the server sent it), else the fallback.
QVariant valueOr(const ApiResponse &response, QLatin1StringView key, const QVariant &fallback)
{
    const QVariant value = response.variant(key);
    return value.isValid() ? value : fallback;
}
}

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
        std::optional<QList<Game>> games = gamesFrom(response);
        setGames(games ? std::move(*games) : QList<Game>{});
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
        m_searchKeys.append({game.category.toLower(), std::move(text)});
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
        std::optional<QList<Game>> games = gamesFrom(response);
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
            || std::any_of(game.tags.cbegin(), game.tags.cend(), [&query](const QString &tag) { return tag.toLower().contains(query); });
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
    if (!response.isOk() || !response.succeeded()) {
        co_return std::nullopt;
    }
    const QJsonValue data = response.value("data"_L1);
    if (!data.isObject()) {
        co_return std::nullopt;
    }
    co_return Game::fromJson(data.toObject());
}

QCoro::Task<QVariantMap> GameService::downloadGame(qint64 gameId)
{
    return requestAccess({u"/games/%1/download"_s.arg(gameId), "downloadUrl"_L1, u"无法下载游戏"_s, u"下载失败"_s, u"下载失败，请重试"_s});
}

QCoro::Task<QVariantMap> GameService::playOnlineGame(qint64 gameId)
{
    return requestAccess({u"/games/%1/play"_s.arg(gameId), "onlineGameUrl"_L1, u"无法试玩游戏"_s, u"试玩失败"_s, u"试玩失败，请重试"_s});
}

QCoro::Task<QVariantMap> GameService::requestAccess(AccessTexts texts)
{
    if (!ApiClient::storedToken()) {
        co_return notSignedIn();
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(texts.path, AuthMode::Required);
    if (response.failedLikeNetwork() || !response.isObject()) {
        co_return QVariantMap{
            {u"success"_s, false},
            {u"error"_s, u"网络错误"_s},
            {u"message"_s, u"网络连接失败，请检查网络"_s},
        };
    }
    if (response.status == 200 && response.succeeded()) {
        co_return QVariantMap{
            {u"success"_s, true},
            {QString(texts.answerKey), response.variant(texts.answerKey)},
            {u"message"_s, response.variant("message"_L1)},
        };
    }
    if (response.status == 401) {
        co_return notSignedIn();
    }
    if (response.status == 403) {
        co_return QVariantMap{
            {u"success"_s, false},
            {u"error"_s, valueOr(response, "error"_L1, u"访问被拒绝"_s)},
            {u"code"_s, valueOr(response, "code"_L1, u"ACCESS_DENIED"_s)},
            {u"message"_s, valueOr(response, "message"_L1, valueOr(response, "error"_L1, texts.deniedMessage))},
        };
    }
    co_return QVariantMap{
        {u"success"_s, false},
        {u"error"_s, valueOr(response, "error"_L1, texts.failedError)},
        {u"message"_s, valueOr(response, "message"_L1, texts.failedMessage)},
    };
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
