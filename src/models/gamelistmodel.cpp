/*
 * Serves a flat list of games to views, either a whole list or a selection of row numbers into a
 * shared list. data() and get() reach a game through at(), which resolves the selection, while
 * setGames() and setRows() switch between the two forms. Both setters skip the reset when nothing
 * changed, and otherwise replace the state inside a model reset before reporting a changed count.
 */
#include "gamelistmodel.h"

GameListModel::GameListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int GameListModel::rowCount(const QModelIndex &parent) const
{
    // Games have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : count();
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    // at() does no range check of its own, so stale, foreign or child indexes are turned away
    // before the row is used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Game &game = at(index.row());
    switch (role) {
    case GameRole:
        return QVariant::fromValue(game);
    case IdRole:
        return game.id;
    case Qt::DisplayRole:
    case NameRole:
        return game.name;
    case DescriptionRole:
        return game.description;
    case CategoryRole:
        return game.category;
    case ImageUrlRole:
        return game.imageUrl;
    case IconUrlRole:
        return game.iconUrl;
    case RatingRole:
        return game.rating;
    case DownloadsRole:
        return game.downloads;
    case SizeRole:
        return game.size;
    case VersionRole:
        return game.version;
    case DeveloperRole:
        return game.developer;
    case IsFeaturedRole:
        return game.isFeatured;
    case IsOnlineGameRole:
        return game.isOnlineGame;
    case OnlineGameUrlRole:
        return game.onlineGameUrlText();
    case CardLabelRole:
        return game.cardLabel();
    case PlatformDownloadUrlRole:
        return game.platformDownloadUrlText();
    case HasPlatformDownloadUrlRole:
        return game.hasPlatformDownloadUrl();
    default:
        return {};
    }
}

QHash<int, QByteArray> GameListModel::roleNames() const
{
    return {
        { GameRole, "game" },
        { IdRole, "gameId" },
        { NameRole, "name" },
        { DescriptionRole, "description" },
        { CategoryRole, "category" },
        { ImageUrlRole, "imageUrl" },
        { IconUrlRole, "iconUrl" },
        { RatingRole, "rating" },
        { DownloadsRole, "downloads" },
        { SizeRole, "size" },
        { VersionRole, "version" },
        { DeveloperRole, "developer" },
        { IsFeaturedRole, "isFeatured" },
        { IsOnlineGameRole, "isOnlineGame" },
        { OnlineGameUrlRole, "onlineGameUrl" },
        { CardLabelRole, "cardLabel" },
        { PlatformDownloadUrlRole, "platformDownloadUrl" },
        { HasPlatformDownloadUrlRole, "hasPlatformDownloadUrl" },
    };
}

QList<Game> GameListModel::games() const
{
    if (!m_indexed) {
        // The whole list is returned as a cheap shared copy; only a selection has to be built game
        // by game.
        return m_games;
    }
    QList<Game> shown;
    shown.reserve(m_rows.size());
    for (const int row : m_rows) {
        shown.append(m_games.at(row));
    }
    return shown;
}

void GameListModel::setGames(const QList<Game> &games)
{
    // Equal data pointers and sizes mean the same shared buffer, so no games are compared. An
    // equal list in another buffer still causes a reset. While a selection is shown, the same
    // source must not be skipped, because the visible rows do change.
    if (!m_indexed && games.constData() == m_games.constData() && games.size() == m_games.size()) {
        return;
    }
    const int before = count();
    beginResetModel();
    m_games = games;
    m_rows.clear();
    m_indexed = false;
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

// Every entry of rows must be a valid position in source, as at() uses it directly. With rows {4,
// 0}, row 0 shows source game 4 and row 1 shows source game 0.
void GameListModel::setRows(const QList<Game> &source, const QList<int> &rows)
{
    if (m_indexed && source.constData() == m_games.constData() && source.size() == m_games.size() && rows == m_rows) {
        return;
    }
    const int before = count();
    beginResetModel();
    m_games = source;
    m_rows = rows;
    // The flag, not the content of m_rows, marks a selection, so an empty selection shows no games
    // rather than all of them.
    m_indexed = true;
    endResetModel();
    // Announced after the reset has ended, so that a handler reading count() or the rows finds the
    // new state.
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

Game GameListModel::get(int row) const
{
    return row >= 0 && row < count() ? at(row) : Game {};
}
