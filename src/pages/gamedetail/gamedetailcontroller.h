#pragma once

#include "game.h"
#include "gameactions.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The detail page of one game: what it shows, in which formats, and the header's scroll rule.
// The page shows the record it is given. Opened with only an id, it takes the game from the
// loaded catalogue, or asks the service when the catalogue does not hold it.
//
// The page's actions (favourite, share, the main button) are in gamedetailactions.cpp.
class GameDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Game game READ game WRITE setGame NOTIFY gameChanged)
    Q_PROPERTY(qint64 gameId READ gameId WRITE setGameId NOTIFY gameChanged)
    Q_PROPERTY(bool hasGame READ hasGame NOTIFY gameChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY gameChanged)
    Q_PROPERTY(double starFill READ starFill NOTIFY gameChanged)
    Q_PROPERTY(QString downloadsText READ downloadsText NOTIFY gameChanged)
    Q_PROPERTY(QString categoryText READ categoryText NOTIFY gameChanged)
    Q_PROPERTY(QString releaseDateText READ releaseDateText NOTIFY gameChanged)
    Q_PROPERTY(bool hasScreenshots READ hasScreenshots NOTIFY gameChanged)
    // The header value's target: 1 once the page is scrolled more than 200 down, else 0.
    Q_PROPERTY(double headerTarget READ headerTarget NOTIFY headerTargetChanged)
    Q_PROPERTY(int screenshotIndex READ screenshotIndex WRITE setScreenshotIndex NOTIFY screenshotIndexChanged)
    // The similar games row: up to five other loaded games of the same category, or, only when
    // there are none, five fixed titles without an action. Each entry: title, ratingText, and
    // game (null for the fixed titles).
    Q_PROPERTY(QVariantList similarItems READ similarItems NOTIFY gameChanged)
    Q_PROPERTY(MainAction mainAction READ mainAction NOTIFY gameChanged)
    Q_PROPERTY(QString mainActionLabel READ mainActionLabel NOTIFY gameChanged)
    Q_PROPERTY(QString mainActionIcon READ mainActionIcon NOTIFY gameChanged)
    Q_PROPERTY(QColor mainActionColor READ mainActionColor NOTIFY gameChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)

public:
    enum MainAction {
        Play,
        Download,
        Unsupported,
    };
    Q_ENUM(MainAction)

    static constexpr double ScrollThreshold = 200.0;
    static constexpr int SimilarCount = 5;

    explicit GameDetailController(QObject *parent = nullptr);

    [[nodiscard]] Game game() const { return m_game; }
    void setGame(const Game &game);
    [[nodiscard]] qint64 gameId() const { return m_game.id; }
    void setGameId(qint64 id);
    [[nodiscard]] bool hasGame() const { return m_hasGame; }

    [[nodiscard]] QString ratingText() const;
    [[nodiscard]] double starFill() const;
    [[nodiscard]] QString downloadsText() const { return formatDownloads(m_game.downloads); }
    [[nodiscard]] QString categoryText() const { return categoryDisplayName(m_game.category); }
    [[nodiscard]] QString releaseDateText() const { return formatDate(m_game.releaseDate); }
    [[nodiscard]] bool hasScreenshots() const { return !m_game.screenshots.isEmpty(); }
    [[nodiscard]] double headerTarget() const { return m_headerTarget; }
    [[nodiscard]] int screenshotIndex() const { return m_screenshotIndex; }
    void setScreenshotIndex(int index);
    [[nodiscard]] QVariantList similarItems() const { return m_similarItems; }
    [[nodiscard]] static QStringList fallbackSimilarTitles();
    [[nodiscard]] MainAction mainAction() const;
    [[nodiscard]] QString mainActionLabel() const;
    [[nodiscard]] QString mainActionIcon() const;
    [[nodiscard]] QColor mainActionColor() const;
    [[nodiscard]] bool isFavorite() const { return m_isFavorite; }

    // 2024-07-03: the calendar parts as stored, no time-zone conversion, no time of day.
    Q_INVOKABLE [[nodiscard]] static QString formatDate(const QDateTime &date);
    // 亿 from 100000000, 万 from 10000, one decimal; plain below.
    Q_INVOKABLE [[nodiscard]] static QString formatDownloads(qint64 count);
    // The long label: "RPG游戏" for rpg in any case, unknown texts unchanged.
    Q_INVOKABLE [[nodiscard]] static QString categoryDisplayName(const QString &category);
    // Up to five games of `catalogue` in the category of `game` (letter case ignored), the
    // game itself left out, in catalogue order.
    [[nodiscard]] static QList<Game> similarGames(const Game &game, const QList<Game> &catalogue);

    // The scroll rule, on every change of the scroll position.
    Q_INVOKABLE void onScrolled(double offset);
    // "查看" on a similar game.
    Q_INVOKABLE void openSimilar(const Game &game);

    // Actions (gamedetailactions.cpp).
    // The heart: flips the flag, rewrites "favorites" and says what it did.
    Q_INVOKABLE void toggleFavorite();
    // The share button: opens the share sheet.
    Q_INVOKABLE void shareGame();
    // "复制链接" of the share sheet.
    Q_INVOKABLE void copyLink();
    // The main button.
    Q_INVOKABLE void runMainAction();
    // "去登录" of the login dialog.
    Q_INVOKABLE void openLogin();
    // "去认证" of the access-limit dialog.
    Q_INVOKABLE void openVerification();

    // The whole press of the main button, for tests that await it.
    QCoro::Task<> runMain();

Q_SIGNALS:
    void gameChanged();
    void headerTargetChanged();
    void screenshotIndexChanged();
    void isFavoriteChanged();
    void loginDialogRequested();
    void accessLimitDialogRequested(const QString &message, bool offerVerification);
    void shareSheetRequested();

private:
    void lookUp(qint64 id);
    // Youth mode hides this game: a message, and the page closes.
    void refuseInYouthMode();
    void refreshSimilar();
    void setFavorite(bool favorite);

    Game m_game;
    bool m_hasGame = false;
    bool m_refused = false;
    double m_headerTarget = 0.0;
    int m_screenshotIndex = 0;
    bool m_isFavorite = false;
    QVariantList m_similarItems;
    GameActions *m_actions = nullptr;
};
