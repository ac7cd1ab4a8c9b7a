/*
 * Holds the raw catalogue, its featured games and one filtered list, and turns each change into
 * the lists and models that the screens read. List requests run as coroutines: they raise the
 * in-flight count, call notify(), wait for the answer, change the raw lists only if their
 * generation number is still the newest, and call notify() again. A method that changes m_games,
 * m_filtered or the filter texts has to call notify() afterwards, or the screens keep the old
 * state. Good catalogues also go to disk, and a failed load falls back to the last good one.
 */
#include "gameservice.h"

#include "apiclient.h"
#include "gameanswers.h"
#include "gamelistmodel.h"
#include "parentalcontrolservice.h"

#include "appsettings.h"
#include "diagnostics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

GameService::GameService(QObject *parent)
    : QObject(parent)
    , m_gamesModel(new GameListModel(this))
    , m_featuredModel(new GameListModel(this))
    , m_filteredModel(new GameListModel(this))
{
    // A changed youth-mode rule filters the lists already held again, without a new request.
    connect(ParentalControlService::events(), &ParentalControlEvents::restrictionsChanged, this, &GameService::notify);
}

// No value from visibleCategories() hides nothing, while an empty set hides every game. Only the
// game's side is lowered here, so the set's entries have to be lower-case: "Puzzle" matches an
// entry "puzzle" but not an entry "Puzzle".
bool GameService::isGameVisible(const Game &game)
{
    const std::optional<QSet<QString>> allowed = ParentalControlService::instance()->visibleCategories();
    return !allowed || allowed->contains(game.category.toLower());
}

QList<Game> GameService::visibleGames(const QList<Game> &games)
{
    const std::optional<QSet<QString>> allowed = ParentalControlService::instance()->visibleCategories();
    if (!allowed) {
        return games;
    }
    QList<Game> shown;
    for (const Game &game : games) {
        if (allowed->contains(game.category.toLower())) {
            shown.append(game);
        }
    }
    return shown;
}

void GameService::refreshVisible()
{
    // m_youthFilter has to be replaced before the three updates, which read it. A changed rule
    // forces them, because the raw lists can be the same while the result differs.
    std::optional<QSet<QString>> filter = ParentalControlService::instance()->visibleCategories();
    const bool filterChanged = filter != m_youthFilter;
    m_youthFilter = std::move(filter);
    updateVisible(m_visibleGames, m_games, filterChanged);
    updateVisible(m_visibleFeatured, m_featuredGames, filterChanged);
    updateVisible(m_visibleFiltered, selectedGames(), filterChanged);
}

void GameService::updateVisible(VisibleList &list, const QList<Game> &raw, bool force) const
{
    // The same data address and size mean the same shared buffer, so nothing changed. This holds
    // because list.source keeps a reference to that buffer: changing the raw list detaches it to a
    // new address, and the old address cannot be reused meanwhile.
    if (!force && list.valid && raw.constData() == list.source.constData() && raw.size() == list.source.size()) {
        return;
    }
    list.source = raw;
    list.valid = true;
    if (!m_youthFilter) {
        list.shown = raw;
        return;
    }
    list.shown.clear();
    for (const Game &game : raw) {
        if (m_youthFilter->contains(game.category.toLower())) {
            list.shown.append(game);
        }
    }
}

const QList<Game> &GameService::selectedGames() const
{
    // The stored texts count too, so that a filter without hits gives an empty list. A search for
    // "xyz" that finds nothing leaves m_filtered empty but m_searchQuery set, and the catalogue is
    // not shown in its place.
    if (!m_filtered.isEmpty() || !m_searchQuery.isEmpty() || !m_selectedCategory.isEmpty()) {
        return m_filtered;
    }
    return m_games;
}

void GameService::notify()
{
    // Comes first: games(), featuredGames() and filteredGames() return what this step computes.
    // The signal comes last, so listeners find the lists and models already in agreement.
    refreshVisible();
    m_gamesModel->setGames(games());
    m_featuredModel->setGames(featuredGames());
    m_filteredModel->setGames(filteredGames());
    Q_EMIT changed();
}

QCoro::Task<> GameService::loadGames()
{
    // The service can be destroyed while the answer is pending, so no member may be touched after
    // the wait until this pointer is checked.
    QPointer<GameService> self(this);
    // Two numbers guard the answer: `load` drops it when a newer load has started, `owner`
    // protects only m_filtered. If this load claims filter generation 5 and a search then claims
    // 6, the answer still replaces m_games but leaves the search's list alone.
    const quint64 load = ++m_loadGeneration;
    const quint64 owner = claimFilteredList();
    ++m_requestsInFlight;
    notify();

    const ApiResponse response = co_await ApiClient::instance()->get(u"/games"_s, AuthMode::IfSignedIn, m_catalogueTimeout);
    if (!self) {
        co_return;
    }
    // Lowered for overtaken answers as well; otherwise isLoading would stay true for good.
    --m_requestsInFlight;
    if (load == m_loadGeneration) {
        applyCatalogue(response);
        if (owner == m_filterGeneration) {
            m_filtered = m_games;
        }
    }
    notify();
}

void GameService::applyCatalogue(const ApiResponse &response)
{
    GameAnswers::CatalogueRead read = GameAnswers::readCatalogue(response);
    if (read.games) {
        m_loadError.clear();
        m_showingCache = false;
        setGames(std::move(*read.games));
        // A readable but empty catalogue also replaces the kept one, so a failure after it has
        // nothing to fall back to.
        m_lastGood = m_games;
        writeCache(m_games);
        return;
    }
    m_loadError = read.error;
    Diagnostics::line(u"DEBUG: 游戏列表加载失败: "_s + read.error);
    // The lists of a failed load are empty, unless a good catalogue was kept: that one is shown,
    // marked as offline, rather than nothing.
    m_showingCache = m_lastGood.has_value() && !m_lastGood->isEmpty();
    if (m_showingCache) {
        setGames(*m_lastGood);
    } else {
        setGames({});
    }
}

void GameService::setGames(QList<Game> games)
{
    m_games = std::move(games);
    m_featuredGames.clear();
    // The keys belong to m_games by index, so they must go whenever the list is replaced.
    m_searchKeys.reset();
    for (const Game &game : std::as_const(m_games)) {
        if (game.isFeatured) {
            m_featuredGames.append(game);
        }
    }
}

// Builds the keys on first use; the returned reference holds until setGames() resets them. A game
// "Chess" with description "Board" and tag "Fun" gets the text "chess", NUL, "board", NUL, "fun".
const QList<GameService::SearchKeys> &GameService::searchKeys() const
{
    if (!m_searchKeys) {
        QList<SearchKeys> keys;
        keys.reserve(m_games.size());
        for (const Game &game : std::as_const(m_games)) {
            QString text = game.name.toLower();
            text += QChar(0);
            text += game.description.toLower();
            for (const QString &tag : game.tags) {
                text += QChar(0);
                text += tag.toLower();
            }
            keys.append({ game.category.toLower(), std::move(text) });
        }
        m_searchKeys = std::move(keys);
    }
    return *m_searchKeys;
}

QCoro::Task<> GameService::filterByCategory(QString code)
{
    m_selectedCategory = code;
    if (code.isEmpty()) {
        // Makes requests still under way outdated, so a late answer cannot overwrite the full list
        // set here.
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

// The shared second half of filterByCategory() and searchGames(). Both store their filter text
// first, because the local fallback reads the members and not the path. The path is taken by value
// so that it lives in the coroutine across the wait.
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
        // An empty list from the server is a valid answer and stays empty; only an unusable answer
        // leads to the local filter. That one works on m_games as it is now, including a catalogue
        // that arrived during the wait.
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
    // The category is stored as given and lowered here, while searchGames() has already lowered
    // the query.
    const QString category = m_selectedCategory.toLower();
    const QString &query = m_searchQuery;
    // Text handed in by code could hold a NUL; it is then compared field by field.
    const bool joinedSearch = !query.contains(QChar(0));
    // Needed even without a query, since the category comparison uses the keys too.
    const QList<SearchKeys> &keys = searchKeys();
    const auto matchesQuery = [&](qsizetype i) {
        if (query.isEmpty()) {
            return true;
        }
        if (joinedSearch) {
            return keys.at(i).text.contains(query);
        }
        const Game &game = m_games.at(i);
        return game.name.toLower().contains(query) || game.description.toLower().contains(query)
            || std::any_of(game.tags.cbegin(), game.tags.cend(), [&query](const QString &tag) {
                   return tag.toLower().contains(query);
               });
    };
    QList<Game> found;
    for (qsizetype i = 0; i < m_games.size(); ++i) {
        if ((category.isEmpty() || keys.at(i).category == category) && matchesQuery(i)) {
            found.append(m_games.at(i));
        }
    }
    return found;
}

// Searches the raw catalogue, so a game hidden by youth mode is returned as well; youthRefusal()
// does that check itself. No member is used after the wait, so no guard pointer is needed.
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
    QPointer<GameService> self(this);
    if (std::optional<QVariantMap> refusal = co_await youthRefusal(gameId)) {
        co_return *refusal;
    }
    // requestAccess() is a member, so it is not started once the service is gone. The result then
    // has no code or text, only `success` false.
    if (!self) {
        co_return QVariantMap { { u"success"_s, false } };
    }
    co_return co_await requestAccess(u"/games/%1/download"_s.arg(gameId), GameAnswers::downloadTexts());
}

// Takes the same steps in the same order as downloadGame(), with another path and other texts, so
// a change to the checks concerns both.
QCoro::Task<QVariantMap> GameService::playOnlineGame(qint64 gameId)
{
    QPointer<GameService> self(this);
    if (std::optional<QVariantMap> refusal = co_await youthRefusal(gameId)) {
        co_return *refusal;
    }
    if (!self) {
        co_return QVariantMap { { u"success"_s, false } };
    }
    co_return co_await requestAccess(u"/games/%1/play"_s.arg(gameId), GameAnswers::playTexts());
}

QCoro::Task<std::optional<QVariantMap>> GameService::youthRefusal(qint64 gameId)
{
    // With youth mode off the game is not looked up, which spares a request.
    if (!ParentalControlService::instance()->visibleCategories()) {
        co_return std::nullopt;
    }
    // The category decides, so the game must be known; one that cannot be looked up is not
    // handed out either.
    const std::optional<Game> game = co_await getGameById(gameId);
    // The rule is read again after the wait, so a change made meanwhile counts. isGameVisible() is
    // static and works even if the service has been destroyed.
    if (game && isGameVisible(*game)) {
        co_return std::nullopt;
    }
    const QString text = u"青少年模式下不可访问该游戏"_s;
    co_return QVariantMap { { u"success"_s, false }, { u"code"_s, u"YOUTH_MODE_RESTRICTED"_s }, { u"error"_s, text }, { u"message"_s, text } };
}

QCoro::Task<QVariantMap> GameService::requestAccess(QString path, GameAnswers::AccessTexts texts)
{
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    // Without a stored token no request is sent at all.
    if (!token) {
        co_return GameAnswers::notSignedIn();
    }
    const ApiResponse response = co_await ApiClient::instance()->postEmpty(path, AuthMode::Required);
    co_return GameAnswers::access(response, texts);
}

void GameService::startLoadGames()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    loadGames();
}

void GameService::reload()
{
    // A running filter or search also holds back the reload, not only a running load.
    if (m_requestsInFlight == 0) {
        loadGames();
    }
}

void GameService::showLoadFailureForTesting(const QString &reason, bool keepGames)
{
    m_loadError = reason;
    // With no games there is nothing to keep, so the flag stays false even when keepGames is true.
    // m_lastGood is left alone.
    m_showingCache = keepGames && !m_games.isEmpty();
    if (!keepGames) {
        setGames({});
        m_filtered.clear();
    }
    notify();
}

void GameService::startFilterByCategory(const QString &code)
{
    filterByCategory(code);
}

void GameService::startSearchGames(const QString &query)
{
    searchGames(query);
}

QString GameService::cacheFilePath()
{
    return QDir(AppSettings::stateDir()).filePath(u"catalogue-cache.json"_s);
}

void GameService::writeCache(const QList<Game> &games)
{
    // Written beside and renamed over the old file: a crash or a full disk mid-write leaves
    // the previous catalogue, never half of one.
    QDir().mkpath(AppSettings::stateDir());
    QSaveFile file(cacheFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        Diagnostics::line(u"DEBUG: 无法保存游戏列表缓存: "_s + file.errorString());
        return;
    }
    // The JSON is put together by hand from each game's own text, with commas only between
    // records: two games give "games":[a,b], none give "games":[].
    QByteArray text = R"({"version":1,"savedAt":")" + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + R"(","games":[)";
    for (qsizetype i = 0; i < games.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += games.at(i).toJsonText();
    }
    text += "]}";
    // After a short write commit() is not reached, and QSaveFile discards its temporary file. A
    // failure is only logged, because the catalogue in memory is unaffected.
    if (file.write(text) != text.size() || !file.commit()) {
        Diagnostics::line(u"DEBUG: 无法保存游戏列表缓存: "_s + file.errorString());
    }
}

bool GameService::loadCachedGames()
{
    // Any good answer blocks the cache, even an empty one, so older games never replace it.
    if (!m_games.isEmpty() || m_lastGood) {
        return false;
    }
    QFile file(cacheFilePath());
    if (!file.exists()) {
        return false;
    }
    if (file.size() > MaxCacheBytes) {
        Diagnostics::line(u"DEBUG: 游戏列表缓存过大，已忽略"_s);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Diagnostics::line(u"DEBUG: 无法读取游戏列表缓存: "_s + file.errorString());
        return false;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaxCacheBytes), &error);
    // Reading before the error check does no harm: a failed parse gives an empty object, whose
    // "games" is undefined and not an array.
    const QJsonValue games = document.object().value("games"_L1);
    if (error.error != QJsonParseError::NoError || !games.isArray()) {
        Diagnostics::line(u"DEBUG: 游戏列表缓存无法读取，已忽略"_s);
        return false;
    }
    // The kept records are this program's own, but the file is the user's: read it as leniently
    // as an answer of the service.
    QList<Game> read = Game::readableFromJson(games.toArray());
    if (read.isEmpty()) {
        return false;
    }
    m_lastGood = read;
    // m_loadError is not set here, so the games count as cached but not as offline until a load
    // fails.
    m_showingCache = true;
    setGames(std::move(read));
    // Call this before loadGames(): the claim also takes the filtered list from a load under way,
    // which would then renew m_games but not m_filtered.
    claimFilteredList();
    m_filtered = m_games;
    notify();
    return true;
}

void GameService::watchReachability()
{
    // Where the platform has no backend, there is simply no automatic reload: "重试" remains.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return;
    }
    // Each call adds another connection, so call this once. Only Online counts as back; reaching
    // just the local network or site does not.
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability reachability) {
        onReachabilityChanged(reachability == QNetworkInformation::Reachability::Online);
    });
}

// A failed filter or search does not set m_loadError and so causes no reload here. While any list
// request is running, the report is passed over and not remembered.
void GameService::onReachabilityChanged(bool online)
{
    // Once per return of the network, and only to repair a failed load.
    if (online && !m_loadError.isEmpty() && m_requestsInFlight == 0) {
        Diagnostics::line(u"DEBUG: 网络已恢复，重新加载游戏数据"_s);
        loadGames();
    }
}
