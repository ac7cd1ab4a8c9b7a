#pragma once

#include "game.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Hands one browser game's address to the default browser, shows the outcome, and asks its
// page to close two seconds after a hand-over that worked. The game is never shown inside the
// program's window.
class OnlineGamePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Game game READ game WRITE setGame NOTIFY gameChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)

public:
    static constexpr int CloseDelayMs = 2000;

    explicit OnlineGamePageController(QObject *parent = nullptr);

    [[nodiscard]] Game game() const { return m_game; }
    void setGame(const Game &game);
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool hasError() const { return !m_errorMessage.isEmpty(); }

    // The hand-over: on opening, and from "重新打开", "重试" and the top bar's button.
    Q_INVOKABLE void openInBrowser();

Q_SIGNALS:
    void gameChanged();
    void errorMessageChanged();
    // Two seconds after a hand-over that worked; the page closes itself if it is still shown.
    void closeRequested();

private:
    void setErrorMessage(const QString &message);

    Game m_game;
    QString m_errorMessage;
};
