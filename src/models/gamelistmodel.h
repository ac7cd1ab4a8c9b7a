#pragma once

#include "game.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// A list of games for grids and rows. Views create delegates only for the rows they show, so a
// model of the whole catalogue costs no more to bind to than one of six games.
//
// Roles: game (the whole `game` value), gameId, name, description, category, imageUrl, iconUrl,
// rating, downloads, size, version, developer, isFeatured, isOnlineGame, onlineGameUrl,
// cardLabel, platformDownloadUrl, hasPlatformDownloadUrl.
class GameListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        GameRole = Qt::UserRole + 1,
        IdRole,
        NameRole,
        DescriptionRole,
        CategoryRole,
        ImageUrlRole,
        IconUrlRole,
        RatingRole,
        DownloadsRole,
        SizeRole,
        VersionRole,
        DeveloperRole,
        IsFeaturedRole,
        IsOnlineGameRole,
        OnlineGameUrlRole,
        CardLabelRole,
        PlatformDownloadUrlRole,
        HasPlatformDownloadUrlRole,
    };
    Q_ENUM(Role)

    explicit GameListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_indexed ? m_rows.size() : m_games.size()); }
    // The games shown, in order.
    [[nodiscard]] QList<Game> games() const;
    // Replaces the rows. Handing back the list the model already holds (the same shared data)
    // changes nothing, so a notification that did not touch a list does not rebuild its views.
    void setGames(const QList<Game> &games);
    // Shows the games of `source` at `rows`, in that order, sharing `source` instead of copying
    // the records: a selection of most of a large catalogue (the popular games) would otherwise
    // hold a second copy of every record it shows. The same source and rows again change nothing.
    void setRows(const QList<Game> &source, const QList<int> &rows);

    // The game at a row, or an empty game outside the list.
    Q_INVOKABLE [[nodiscard]] Game get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    [[nodiscard]] const Game &at(int row) const { return m_indexed ? m_games.at(m_rows.at(row)) : m_games.at(row); }

    QList<Game> m_games;
    // With m_indexed, row i shows m_games.at(m_rows.at(i)).
    QList<int> m_rows;
    bool m_indexed = false;
};
