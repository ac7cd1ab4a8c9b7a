#pragma once

#include "game.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// What a game's card and its detail page do once the user asks for the game: the access check
// on this computer, the service's permission, the hand-over of the installer to the download
// service and the start of an online game. Both screens run these same steps; each owns one
// GameActions as a child, so that whatever follows a wait (a message, the download manager
// 800 ms after a start, a finished download's message) is skipped once its screen is gone.
// The screens turn the dialog signals into their dialogs.
class GameActions : public QObject
{
    Q_OBJECT

public:
    // The two screens answer a refusal of the check on this computer differently: the card
    // with a message for a missing sign-in and its own verification dialog, the detail page
    // with the login and access-limit dialogs. The service's refusals look the same on both.
    enum class Style {
        Card,
        DetailPage,
    };

    explicit GameActions(Style style, QObject *parent = nullptr);

    // A press is being checked; further presses are ignored until it is done.
    [[nodiscard]] bool busy() const { return m_busy; }

    // The access check on this computer, then the service's permission for the game's action
    // (play for an online game, download otherwise). True when the user may go on; on false
    // the refusal has been shown. A press while another is being checked gives false at once.
    QCoro::Task<bool> permit(Game game);

    // Hands the installer at `url` over to the download service: the start message, the
    // download manager 800 ms later, and a message when the transfer ends. Returns at once;
    // the transfer belongs to the download service and outlives the screen.
    void handOver(const Game &game, const QString &url);

    // The online game page for the game, or a message that it has no address.
    void playOnline(const Game &game);

    // The link "复制链接" places on the clipboard: the game's name, the platform's name and an
    // address on the service's origin, so that whoever it is pasted to sees what it is.
    [[nodiscard]] static QString shareText(const Game &game);

    // "去登录" of the login dialog.
    static void openLogin();
    // "去认证" of the verification and access-limit dialogs.
    static void openVerification();
    static void openDownloadManager();

    static constexpr int StartMessageMs = 2000;
    static constexpr int ManagerDelayMs = 800;

Q_SIGNALS:
    void busyChanged();
    // The login dialog ("需要登录").
    void loginDialogRequested();
    // The access-limit dialog ("访问限制"), with "去认证" when offered.
    void accessLimitDialogRequested(const QString &message, bool offerVerification);
    // The card's verification dialog ("需要实名认证"), for a refusal on this computer.
    void verificationDialogRequested(const QString &message);

private:
    void setBusy(bool busy);
    void showRefusal(const QVariantMap &result);

    Style m_style;
    bool m_busy = false;
};
