#pragma once

#include "game.h"
#include "gameactions.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One game card: what it shows, what its tap opens and what its action button does. A card
// lives as long as its delegate; every step that follows a wait checks the card still exists,
// and a download it started carries on without it.
class GameCardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Game game READ game WRITE setGame NOTIFY gameChanged)
    Q_PROPERTY(ActionState actionState READ actionState NOTIFY gameChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY gameChanged)
    Q_PROPERTY(QString actionIcon READ actionIcon NOTIFY gameChanged)
    Q_PROPERTY(QColor actionColor READ actionColor NOTIFY gameChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY gameChanged)
    Q_PROPERTY(double starFill READ starFill NOTIFY gameChanged)
    Q_PROPERTY(QString categoryLabel READ categoryLabel NOTIFY gameChanged)
    // What a screen reader says of the card: its name, and the rest of what the card shows
    // (category, rating, size, what its button offers) as the description.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY gameChanged)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription NOTIFY gameChanged)
    // The action button's description: its label alone repeats on every card of a grid.
    Q_PROPERTY(QString actionDescription READ actionDescription NOTIFY gameChanged)
    // A press of the action button is being checked; further presses wait for it.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum ActionState {
        Play,
        Unsupported,
        Download,
    };
    Q_ENUM(ActionState)

    explicit GameCardController(QObject *parent = nullptr);

    [[nodiscard]] Game game() const { return m_game; }
    void setGame(const Game &game);

    [[nodiscard]] ActionState actionState() const { return actionStateFor(m_game); }
    [[nodiscard]] QString actionLabel() const;
    [[nodiscard]] QString actionIcon() const;
    [[nodiscard]] QColor actionColor() const;
    [[nodiscard]] QString ratingText() const { return m_game.ratingText(); }
    [[nodiscard]] double starFill() const { return Game::starFraction(m_game.rating); }
    [[nodiscard]] QString categoryLabel() const { return m_game.cardLabel(); }
    [[nodiscard]] bool busy() const { return m_actions->busy(); }
    [[nodiscard]] QString accessibleName() const { return m_game.spokenName(); }
    [[nodiscard]] QString accessibleDescription() const;
    [[nodiscard]] QString actionDescription() const;

    [[nodiscard]] static ActionState actionStateFor(const Game &game);

    // The tap on the card.
    Q_INVOKABLE void openDetail();
    // The action button.
    Q_INVOKABLE void triggerAction();
    // "开始下载" of the download dialog.
    Q_INVOKABLE void startDownload();
    // "去认证" of the verification and access-limit dialogs.
    Q_INVOKABLE void openVerification();
    // "去登录" of the login dialog.
    Q_INVOKABLE void openLogin();

    // The whole press of the action button, for tests that await it.
    QCoro::Task<> runAction();
    // What "开始下载" does; completes once the transfer has been handed over (the download
    // service carries on with it).
    QCoro::Task<> runDownload();

Q_SIGNALS:
    void gameChanged();
    void busyChanged();
    // The card opens these dialogs; their buttons call back into the controller.
    void verificationDialogRequested(const QString &message);
    void loginDialogRequested();
    void accessLimitDialogRequested(const QString &message, bool offerVerification);
    // The game the press was made for: the dialog shows it and "开始下载" downloads it, even
    // when the grid has since given this card another game.
    void downloadDialogRequested(const QString &gameName, const QString &gameSize);
    void platformDialogRequested(const QString &gameName, const QStringList &platforms);

private:
    void showNotSupported(const Game &game);

    Game m_game;
    // Captured when the action button is pressed and used to the end of that action.
    std::optional<Game> m_pressedGame;
    GameActions *m_actions = nullptr;
};
