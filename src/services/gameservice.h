#pragma once

#include "game.h"
#include "gameanswers.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class GameListModel;
Q_MOC_INCLUDE("gamelistmodel.h")

// The game catalogue shared by the screens: the loaded games, the featured ones, and the list of
// the last category filter or search, asked of the server first and filtered locally when the
// server cannot answer. Every change is announced with changed(), at the start and at the end
// of a request.
//
// Overlapping catalogue requests are not cancelled, but only the newest one decides the filtered
// list: an answer to a filter or search that has since been replaced (by another filter, a
// search, clearFilters or a newer load) is dropped, and isLoading stays true until every
// request has ended.
class GameService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed out by VelarinApp")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    // Views bind to models (only visible rows make delegates); each model is rebuilt only when
    // its list actually changed.
    Q_PROPERTY(GameListModel *gamesModel READ gamesModel CONSTANT)
    Q_PROPERTY(GameListModel *featuredGamesModel READ featuredGamesModel CONSTANT)
    Q_PROPERTY(GameListModel *filteredGamesModel READ filteredGamesModel CONSTANT)
    Q_PROPERTY(int gameCount READ gameCount NOTIFY changed)
    // Why the last catalogue load failed, in words for the user; empty after a good load.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    // The games shown are the last good catalogue kept on disk, not this run's answer.
    Q_PROPERTY(bool showingCachedGames READ showingCachedGames NOTIFY changed)
    // Kept games shown because the last load failed: the frame says "离线".
    Q_PROPERTY(bool offline READ isOffline NOTIFY changed)

public:
    explicit GameService(QObject *parent = nullptr);

    // Every list handed to the screens leaves out what youth mode hides (isGameVisible), so no
    // screen filters on its own; changed() announces a change of youth mode as well.
    [[nodiscard]] const QList<Game> &games() const { return m_visibleGames.shown; }
    [[nodiscard]] const QList<Game> &featuredGames() const { return m_visibleFeatured.shown; }
    // The filtered list when it has games or a filter is active; otherwise every game.
    [[nodiscard]] const QList<Game> &filteredGames() const { return m_visibleFiltered.shown; }
    // Whether a child may see and open this game now: always, unless youth mode is on and the
    // game's category (letter case ignored, as the category filter compares) is not allowed.
    [[nodiscard]] static bool isGameVisible(const Game &game);
    [[nodiscard]] static QList<Game> visibleGames(const QList<Game> &games);
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    [[nodiscard]] QString selectedCategory() const { return m_selectedCategory; }
    [[nodiscard]] bool isLoading() const { return m_requestsInFlight > 0; }
    [[nodiscard]] int gameCount() const { return static_cast<int>(games().size()); }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] bool showingCachedGames() const { return m_showingCache; }
    [[nodiscard]] bool isOffline() const { return m_showingCache && !m_loadError.isEmpty(); }
    // Why there are no games to show: the last load's failure while the catalogue is empty
    // (the screens' error view with "重试"); empty otherwise.
    [[nodiscard]] QString catalogueError() const { return m_games.isEmpty() ? m_loadError : QString(); }

    // The file in the state folder that keeps the last catalogue the service answered.
    [[nodiscard]] static QString cacheFilePath();
    // The largest kept catalogue read back: the service's answers are capped at the same size,
    // and a larger file is not one this program wrote.
    static constexpr qint64 MaxCacheBytes = 16 * 1024 * 1024;
    // Shows the kept catalogue, when there is one and nothing was loaded yet. A file that cannot
    // be read is ignored. True when games were shown.
    bool loadCachedGames();
    // Reloads the catalogue once when the operating system reports the network back after a
    // failed load; nothing retries on a timer.
    void watchReachability();
    void onReachabilityChanged(bool online);

    [[nodiscard]] GameListModel *gamesModel() const { return m_gamesModel; }
    [[nodiscard]] GameListModel *featuredGamesModel() const { return m_featuredModel; }
    [[nodiscard]] GameListModel *filteredGamesModel() const { return m_filteredModel; }

    // GET "/games" (10 s). Never fails: any failure leaves an empty catalogue.
    QCoro::Task<> loadGames();
    // GET "/games/category/<code>"; the local filter when the server cannot answer.
    QCoro::Task<> filterByCategory(QString code);
    // GET "/games/search?q=<query as typed>"; the search text is kept lower-cased.
    QCoro::Task<> searchGames(QString query);
    Q_INVOKABLE void clearFilters();

    // The loaded game with that id, else GET "/games/<id>"; none when neither has it.
    QCoro::Task<std::optional<Game>> getGameById(qint64 id);
    // POST "/games/<id>/download" and "/games/<id>/play": a result map with `success` and
    // `downloadUrl` / `onlineGameUrl` and `message`, or `error`, `code` and `message`.
    QCoro::Task<QVariantMap> downloadGame(qint64 gameId);
    QCoro::Task<QVariantMap> playOnlineGame(qint64 gameId);

    // For QML, which starts the requests and follows the properties.
    Q_INVOKABLE void startLoadGames();
    // "重试" and F5: a new load unless one is running.
    Q_INVOKABLE void reload();
    // Pictures of the screens after a failed load, without a service that fails: the reason,
    // and whether the games now shown stay (offline) or go (the error view).
    Q_INVOKABLE void showLoadFailureForTesting(const QString &reason, bool keepGames);
    Q_INVOKABLE void startFilterByCategory(const QString &code);
    Q_INVOKABLE void startSearchGames(const QString &query);

    // The catalogue list request's time-out (10 s); tests shorten it.
    void setCatalogueTimeout(std::chrono::milliseconds timeout) { m_catalogueTimeout = timeout; }

    // The loaded games that match the active search text and category, in catalogue order.
    [[nodiscard]] QList<Game> filterGamesLocally() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetchFiltered(QString path);
    QCoro::Task<QVariantMap> requestAccess(QString path, GameAnswers::AccessTexts texts);
    // Starts a new owner of the filtered list; older requests then leave it alone.
    quint64 claimFilteredList() { return ++m_filterGeneration; }
    void notify();
    // The raw selection behind filteredGames().
    [[nodiscard]] const QList<Game> &selectedGames() const;
    // What youth mode lets the screens show of one raw list; recomputed only when the list or
    // the allowed categories changed, so unchanged lists keep their identity for the screens.
    struct VisibleList
    {
        QList<Game> source;
        QList<Game> shown;
        bool valid = false;
    };
    void refreshVisible();
    void updateVisible(VisibleList &list, const QList<Game> &raw, bool force) const;
    // The youth-mode refusal of a download or play, or none when the game may be opened.
    QCoro::Task<std::optional<QVariantMap>> youthRefusal(qint64 gameId);

    // What the local filter compares, one entry per game of m_games, made when the filter first
    // runs after the catalogue changed, so that later keystrokes lower nothing: the lower-cased
    // category, and the lower-cased name, description and tags joined by NUL characters so that
    // one search covers them all. A NUL never occurs in typed text, so no match can span two of
    // them. Not made with the catalogue: the filter runs only when the service cannot answer a
    // search, and the keys would hold a lower-cased copy of every description at rest.
    struct SearchKeys
    {
        QString category;
        QString text;
    };
    [[nodiscard]] const QList<SearchKeys> &searchKeys() const;
    void setGames(QList<Game> games);
    void writeCache(const QList<Game> &games);
    // The catalogue list's answer: the new catalogue, or the failure with what stays shown.
    void applyCatalogue(const ApiResponse &response);

    QString m_loadError;
    bool m_showingCache = false;
    // The last good catalogue (read from the cache, or the last good load): what a failed
    // load falls back to.
    std::optional<QList<Game>> m_lastGood;

    QList<Game> m_games;
    VisibleList m_visibleGames;
    VisibleList m_visibleFeatured;
    VisibleList m_visibleFiltered;
    std::optional<QSet<QString>> m_youthFilter;
    mutable std::optional<QList<SearchKeys>> m_searchKeys;
    QList<Game> m_featuredGames;
    QList<Game> m_filtered;
    QString m_searchQuery;
    QString m_selectedCategory;
    int m_requestsInFlight = 0;
    quint64 m_filterGeneration = 0;
    quint64 m_loadGeneration = 0;
    std::chrono::milliseconds m_catalogueTimeout { 10000 };
    GameListModel *m_gamesModel = nullptr;
    GameListModel *m_featuredModel = nullptr;
    GameListModel *m_filteredModel = nullptr;
};
