#pragma once

#include "game.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class GameListModel;
Q_MOC_INCLUDE("gamelistmodel.h")

// The favourites section: the games of the stored list, in stored order after each load,
// removal with undo, clearing, and the on-screen orders of the sort sheet.
class FavoritesPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GameListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY gamesChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY gamesChanged)

public:
    enum SortOrder {
        // Most recently added first, by the stored list.
        ByFavoriteTime,
        ByRating,
        ByDownloads,
        ByName,
    };
    Q_ENUM(SortOrder)

    explicit FavoritesPageController(QObject *parent = nullptr);

    [[nodiscard]] GameListModel *model() const { return m_model; }
    [[nodiscard]] const QList<Game> &games() const { return m_games; }
    [[nodiscard]] int count() const { return static_cast<int>(m_games.size()); }
    [[nodiscard]] QString countText() const;

    // Reads the stored list and looks every id up in the catalogue (or the server), in order.
    Q_INVOKABLE void loadFavorites();
    QCoro::Task<> loadFavoritesTask();

    // The "确定" of the removal dialog: the first stored occurrence goes, every card of the
    // game goes, and a message offers "撤销".
    Q_INVOKABLE void removeFavorite(qint64 gameId);
    // "撤销": the id goes back at the end of the stored list, the game at the end of the grid.
    void undoRemoval(const Game &game);
    // The "确定" of the clear dialog.
    Q_INVOKABLE void clearFavorites();
    // A row of the sort sheet. The stored list is never changed; the next load restores it.
    Q_INVOKABLE void sortBy(FavoritesPageController::SortOrder order);

    // The order itself, for the name row's rule (UTF-16 code units) and the others.
    static void sortGames(QList<Game> &games, SortOrder order, const QStringList &storedIds);

    // Tests look games up without a catalogue or a server.
    using GameLookup = std::function<QCoro::Task<std::optional<Game>>(qint64)>;
    void setGameLookupForTesting(GameLookup lookup) { m_lookup = std::move(lookup); }

Q_SIGNALS:
    void gamesChanged();

private:
    void setGames(QList<Game> games);
    // Makes a load under way end without a result; true when there was one.
    bool dropRunningLoad();

    // Every favourite looked up, in the order shown; m_games is what youth mode lets through.
    QList<Game> m_all;
    QList<Game> m_games;
    GameListModel *m_model = nullptr;
    quint64 m_loadGeneration = 0;
    bool m_loadRunning = false;
    GameLookup m_lookup;
};
