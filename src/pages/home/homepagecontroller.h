#pragma once

#include "game.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class GameService;
class GameListModel;
Q_MOC_INCLUDE("gameservice.h")
Q_MOC_INCLUDE("gamelistmodel.h")

// The home section: which games each of its rows shows, derived from the shared catalogue on
// every change of it, and where its buttons lead. It loads nothing itself.
class HomePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The catalogue shown; the application's shared one unless a test hands in another.
    Q_PROPERTY(GameService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // The failed load's reason while there are no games to show; "" otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(GameListModel *featuredModel READ featuredModel CONSTANT)
    Q_PROPERTY(GameListModel *onlineModel READ onlineModel CONSTANT)
    Q_PROPERTY(GameListModel *newestModel READ newestModel CONSTANT)
    Q_PROPERTY(GameListModel *popularModel READ popularModel CONSTANT)
    Q_PROPERTY(int currentCarouselIndex READ currentCarouselIndex WRITE setCurrentCarouselIndex NOTIFY currentCarouselIndexChanged)

public:
    static constexpr int OnlineRowSize = 6;
    static constexpr int NewestRowSize = 6;
    static constexpr int NewestListSize = 20;
    static constexpr qint64 PopularThreshold = 50000000;

    explicit HomePageController(QObject *parent = nullptr);

    [[nodiscard]] GameService *service() const { return m_service; }
    void setService(GameService *service);
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] QString loadError() const;
    // "重试" of the error view, and F5.
    Q_INVOKABLE void retry();
    [[nodiscard]] GameListModel *featuredModel() const { return m_featured; }
    [[nodiscard]] GameListModel *onlineModel() const { return m_online; }
    [[nodiscard]] GameListModel *newestModel() const { return m_newest; }
    [[nodiscard]] GameListModel *popularModel() const { return m_popular; }
    [[nodiscard]] int currentCarouselIndex() const { return m_carouselIndex; }
    void setCurrentCarouselIndex(int index);

    // The popular rows' count: 亿 above 99999999, plain below 10000, 万 in between (so
    // fifty-six million reads 5600.0万).
    Q_INVOKABLE [[nodiscard]] static QString formatDownloads(qint64 count);
    // More than fifty million downloads.
    [[nodiscard]] static bool isPopular(const Game &game) { return game.downloads > PopularThreshold; }
    // How large a carousel slide is drawn `distance` slides away from the centre: the ease-out
    // curve of 1 - 0.3 x distance, clamped to 0..1.
    Q_INVOKABLE [[nodiscard]] static double slideScale(double distance);
    // The rating as the game card writes it.
    Q_INVOKABLE [[nodiscard]] static QString ratingText(double rating);

    // Shows these games (Game values) as the catalogue, with no service behind them: pictures
    // of the page with data the service would not hand out.
    Q_INVOKABLE void showGamesForTesting(const QVariantList &games);

    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openDetail(const Game &game);
    Q_INVOKABLE void openFeaturedList();
    Q_INVOKABLE void openNewestList();
    Q_INVOKABLE void openPopularList();
    Q_INVOKABLE void openOnlineGames();

Q_SIGNALS:
    void serviceChanged();
    void changed();
    void currentCarouselIndexChanged();

private:
    void rebuild();

    [[nodiscard]] QList<Game> catalogue() const;

    QPointer<GameService> m_service;
    std::optional<QList<Game>> m_shownForTesting;
    GameListModel *m_featured = nullptr;
    GameListModel *m_online = nullptr;
    GameListModel *m_newest = nullptr;
    GameListModel *m_popular = nullptr;
    // The catalogue list the rows were derived from; an unchanged list needs no new rows.
    QList<Game> m_source;
    bool m_derived = false;
    int m_carouselIndex = 0;
};
