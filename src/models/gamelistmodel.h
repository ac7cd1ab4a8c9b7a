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

    [[nodiscard]] int count() const { return static_cast<int>(m_games.size()); }
    [[nodiscard]] const QList<Game> &games() const { return m_games; }
    // Replaces the rows. Handing back the list the model already holds (the same shared data)
    // changes nothing, so a notification that did not touch a list does not rebuild its views.
    void setGames(const QList<Game> &games);

    // The game at a row, or an empty game outside the list.
    Q_INVOKABLE [[nodiscard]] Game get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<Game> m_games;
};
