#pragma once

#include "game.h"
#include "gameanswers.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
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

public:
    explicit GameService(QObject *parent = nullptr);

    [[nodiscard]] const QList<Game> &games() const { return m_games; }
    [[nodiscard]] const QList<Game> &featuredGames() const { return m_featuredGames; }
    // The filtered list when it has games or a filter is active; otherwise every game.
    [[nodiscard]] const QList<Game> &filteredGames() const;
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    [[nodiscard]] QString selectedCategory() const { return m_selectedCategory; }
    [[nodiscard]] bool isLoading() const { return m_requestsInFlight > 0; }
    [[nodiscard]] int gameCount() const { return static_cast<int>(m_games.size()); }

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

    // What the local filter compares, one entry per game of m_games, made when the catalogue is
    // loaded so that a keystroke lowers nothing: the lower-cased category, and the lower-cased
    // name, description and tags joined by NUL characters so that one search covers them all.
    // A NUL never occurs in typed text, so no match can span two of them.
    struct SearchKeys
    {
        QString category;
        QString text;
    };
    void setGames(QList<Game> games);

    QList<Game> m_games;
    QList<SearchKeys> m_searchKeys;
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
