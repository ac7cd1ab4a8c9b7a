/*
 * Carries a request for a game from the press to its outcome. permit() comes first and waits
 * twice, for the local check and for the service's answer; on true the caller goes on to
 * playOnline() or handOver(). Refusals leave either as a signal that asks for a dialog or as a
 * message in the queue. The object may be deleted during a wait, so code that runs after one looks
 * at a QPointer before it touches a member.
 */
#include "gameactions.h"

#include "appsettings.h"
#include "diagnostics.h"
#include "downloadfilename.h"
#include "downloadservice.h"
#include "gameaccess.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

using namespace Qt::StringLiterals;

GameActions::GameActions(Style style, QObject *parent)
    : QObject(parent)
    , m_style(style)
{
}

// The signal goes out on a real change only, so listeners see one true and one false for each
// press that is checked.
void GameActions::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

// The game is taken by value because the coroutine keeps its parameters across both waits, while a
// reference could outlive the caller's object.
QCoro::Task<bool> GameActions::permit(Game game)
{
    // Returns before the guard below exists, so a second press cannot clear the flag that the
    // first one set.
    if (m_busy) {
        co_return false;
    }
    QPointer<GameActions> self(this);
    setBusy(true);
    // Clears the flag on every way out from here, including the early returns. It must be declared
    // after self, which it uses by reference: locals are destroyed in reverse order. It also runs
    // before an awaiting caller resumes, so the caller already finds busy() false.
    const auto idle = qScopeGuard([&self] {
        if (self) {
            self->setBusy(false);
        }
    });

    const GameAccess::Decision decision = co_await GameAccess::checkCurrentUser();
    // Checked before m_style or a signal is used, as the screen may have closed during the wait.
    if (!self) {
        co_return false;
    }
    switch (decision.verdict) {
    case GameAccess::Decision::Verdict::Allowed:
        break;
    case GameAccess::Decision::Verdict::LoginRequired:
        if (m_style == Style::Card) {
            MessageQueue::instance()->warning(u"请先登录"_s);
        } else {
            Q_EMIT loginDialogRequested();
        }
        co_return false;
    case GameAccess::Decision::Verdict::UserDataMissing:
        MessageQueue::instance()->failure(decision.message);
        co_return false;
    case GameAccess::Decision::Verdict::Restricted:
        if (m_style == Style::Card) {
            Q_EMIT verificationDialogRequested(decision.message);
        } else {
            // The wording of the message decides the second argument: verification is offered only
            // when the text contains "实名认证".
            Q_EMIT accessLimitDialogRequested(decision.message, decision.message.contains(u"实名认证"_s));
        }
        co_return false;
    }

    // The record checked above lives on this computer, where anyone can edit it: the service
    // has the last word on sign-in, real name and age.
    GameService *service = VelarinApp::instance()->gameService();
    QVariantMap result;
    // Exactly one of the two requests is made, and its answer is read the same way below.
    if (game.isOnlineGame) {
        result = co_await service->playOnlineGame(game.id);
    } else {
        result = co_await service->downloadGame(game.id);
    }
    if (!self) {
        co_return false;
    }
    // An empty map is taken as no answer at all and reported as a network problem. A map with
    // content but without a true "success" is a refusal; a missing key reads as false.
    if (result.isEmpty()) {
        MessageQueue::instance()->failure(game.isOnlineGame ? u"试玩失败，请检查网络连接"_s : u"下载失败，请检查网络连接"_s);
        co_return false;
    }
    if (!result.value(u"success"_s).toBool()) {
        showRefusal(result);
        co_return false;
    }
    co_return true;
}

// Unlike the local check, this does not look at m_style. The kind read from the answer alone
// selects the dialog or the message.
void GameActions::showRefusal(const QVariantMap &result)
{
    const GameAccess::Refusal refusal = GameAccess::readRefusal(result);
    switch (refusal.kind) {
    case GameAccess::Refusal::Kind::LoginRequired:
        Q_EMIT loginDialogRequested();
        break;
    case GameAccess::Refusal::Kind::AccessLimited:
        Q_EMIT accessLimitDialogRequested(refusal.text, refusal.offersVerification());
        break;
    case GameAccess::Refusal::Kind::Error:
        MessageQueue::instance()->failure(refusal.text);
        break;
    }
}

void GameActions::handOver(const Game &game, const QString &url)
{
    // The file name is derived from the address as given; only the transfer itself gets the
    // resolved one.
    const QString fileName = DownloadFileName::forGame(game.name, game.version, url);
    const QString id = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString name = game.name;

    MessageQueue::instance()->success(u"开始下载 "_s + MessageQueue::isolate(name), StartMessageMs);
    // Whatever becomes of the transfer, the manager is where the user follows it; the timer
    // goes with this object, so a screen closed meanwhile opens nothing.
    QTimer::singleShot(ManagerDelayMs, this, &GameActions::openDownloadManager);

    // The continuation below has no context object to cancel it, so it can run after this object
    // is gone. It therefore holds a QPointer and its own copy of the name, and stays silent when
    // the pointer is null.
    QPointer<GameActions> self(this);
    // The catalogue may give an address relative to the service's origin.
    VelarinApp::instance()
        ->downloadService()
        ->startDownload(id, name, game.size, game.iconUrl, DownloadService::resolveAddress(url), fileName)
        .then([self, name](const DownloadResult &result) {
            // A cancelled transfer was ended by the user (or a newer start): nothing to say.
            if (!self || result.cancelled()) {
                return;
            }
            if (!result.ok()) {
                MessageQueue::instance()->failure(MessageQueue::isolate(name) + u" 下载失败: "_s + result.errorText());
                return;
            }
            MessageQueue::Message message;
            message.text = MessageQueue::isolate(name) + u" 下载完成！"_s;
            message.color = QColor(0x00D68F);
            message.actionText = u"查看"_s;
            message.action = [self] {
                // Checked a second time because the button may be pressed long after the transfer
                // ended. openDownloadManager() is static, so this is only about a closed screen
                // opening nothing.
                if (self) {
                    openDownloadManager();
                }
            };
            MessageQueue::instance()->post(std::move(message));
        });
}

// Does not ask for permission itself; that is the caller's step before this one. The page receives
// its own copy of the game.
void GameActions::playOnline(const Game &game)
{
    if (!game.onlineGameUrlText().isEmpty()) {
        Navigation::instance()->push(u"OnlineGamePage"_s, { { u"game"_s, QVariant::fromValue(game) } });
    } else {
        MessageQueue::instance()->failure(MessageQueue::isolate(game.name) + u" 暂无可用的游戏链接"_s);
    }
}

// Built from the name and id alone, without a request: for id 7 the text ends in "/games/7".
QString GameActions::shareText(const Game &game)
{
    return game.name + u" - Lumora游戏平台 "_s + AppSettings::apiOrigin() + u"/games/"_s + QString::number(game.id);
}

void GameActions::openLogin()
{
    Navigation::instance()->pushRoute(u"/login"_s);
}

void GameActions::openVerification()
{
    const QString name = u"RealNameVerificationPage"_s;
    // A result of 0 means that nothing was opened; it is written to the diagnostics and shown to
    // the user.
    if (Navigation::instance()->push(name) == 0) {
        // This build has no such screen: say so rather than leave the tap without an answer.
        const QString error = u"no such screen"_s;
        Diagnostics::line(u"Exception creating route to "_s + name + u": "_s + error);
        MessageQueue::instance()->failure(u"无法打开实名认证页面: "_s + error);
    }
}

void GameActions::openDownloadManager()
{
    Navigation::instance()->push(u"DownloadManagerPage"_s);
}
