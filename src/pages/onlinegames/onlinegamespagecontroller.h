#pragma once

#include "game.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class GameService;
class GameListModel;
Q_MOC_INCLUDE("gameservice.h")
Q_MOC_INCLUDE("gamelistmodel.h")

// The list of every loaded online game, following the shared catalogue as it changes.
class OnlineGamesPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GameService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(GameListModel *model READ model CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    // The failed load's reason while there are no games to show; "" otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)

public:
    static constexpr double ExpandedHeight = 200.0;
    static constexpr double CollapsedHeight = 56.0;

    explicit OnlineGamesPageController(QObject *parent = nullptr);

    [[nodiscard]] GameService *service() const { return m_service; }
    void setService(GameService *service);
    [[nodiscard]] QString loadError() const;
    [[nodiscard]] bool retrying() const;
    // "重试" of the error view, and F5.
    Q_INVOKABLE void retry();
    [[nodiscard]] GameListModel *model() const { return m_model; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool isEmpty() const;

    [[nodiscard]] static QList<Game> onlineGames(const QList<Game> &games);
    // How far the header is expanded at this height: 1 at 200, 0 at 56.
    Q_INVOKABLE [[nodiscard]] static double expansionRatio(double headerHeight);
    // The collapsed bar's title shows once the header is half collapsed, with no fade between.
    Q_INVOKABLE [[nodiscard]] static bool collapsedTitleVisible(double expansionRatio) { return expansionRatio <= 0.5; }

Q_SIGNALS:
    void serviceChanged();
    void changed();

private:
    void rebuild();

    QPointer<GameService> m_service;
    GameListModel *m_model = nullptr;
    QList<Game> m_source;
    bool m_derived = false;
};
