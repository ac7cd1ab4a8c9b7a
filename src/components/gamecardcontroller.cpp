#include "gamecardcontroller.h"

#include "diagnostics.h"
#include "gameaccess.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
constexpr auto ManagerDelay = 800ms;

void pushScreen(const QString &name, const QString &failurePrefix)
{
    if (Navigation::instance()->push(name) == 0) {
        // This build has no such screen: say so rather than leave the tap without an answer.
        Diagnostics::line(u"Exception creating route to "_s + name + u": no such screen"_s);
        MessageQueue::instance()->failure(failurePrefix + name);
    }
}
}

GameCardController::GameCardController(QObject *parent)
    : QObject(parent)
{
}

void GameCardController::setGame(const Game &game)
{
    if (game == m_game) {
        return;
    }
    m_game = game;
    Q_EMIT gameChanged();
}

GameCardController::ActionState GameCardController::actionStateFor(const Game &game)
{
    if (game.isOnlineGame) {
        return Play;
    }
    return game.hasPlatformDownloadUrl() ? Download : Unsupported;
}

QString GameCardController::actionLabel() const
{
    switch (actionState()) {
    case Play:
        return u"立即试玩"_s;
    case Unsupported:
        return u"暂不支持本平台"_s;
    case Download:
        break;
    }
    return u"下载"_s;
}

QString GameCardController::actionIcon() const
{
    switch (actionState()) {
    case Play:
        return u"play_arrow"_s;
    case Unsupported:
        return u"block"_s;
    case Download:
        break;
    }
    return u"download"_s;
}

QColor GameCardController::actionColor() const
{
    switch (actionState()) {
    case Play:
        return QColor(0x00D68F);
    case Unsupported:
        return QColor(0x9E9E9E);
    case Download:
        break;
    }
    return QColor(0x6C5CE7);
}

QString GameCardController::formatRating(double rating)
{
    if (!std::isfinite(rating)) {
        return std::isnan(rating) ? u"0.0"_s : (rating > 0 ? u"5.0"_s : u"0.0"_s);
    }
    QString text = QString::number(rating, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += u".0"_s;
    }
    return text;
}

double GameCardController::starFraction(double rating)
{
    if (std::isnan(rating)) {
        return 0.0;
    }
    return std::clamp(rating, 0.0, 5.0) / 5.0;
}

void GameCardController::openDetail()
{
    Navigation::instance()->push(u"GameDetailPage"_s, {{u"game"_s, QVariant::fromValue(m_game)}, {u"gameId"_s, m_game.id}});
}

void GameCardController::triggerAction()
{
    runAction();
}

void GameCardController::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

QCoro::Task<> GameCardController::runAction()
{
    if (m_busy) {
        co_return;
    }
    const Game game = m_game;
    if (!game.isOnlineGame && !game.hasPlatformDownloadUrl()) {
        co_return;
    }
    QPointer<GameCardController> self(this);
    setBusy(true);
    const auto idle = qScopeGuard([&self] {
        if (self) {
            self->setBusy(false);
        }
    });

    const GameAccess::Decision decision = co_await GameAccess::checkCurrentUser();
    if (!self) {
        co_return;
    }
    switch (decision.verdict) {
    case GameAccess::Decision::Verdict::Allowed:
        break;
    case GameAccess::Decision::Verdict::LoginRequired:
        MessageQueue::instance()->warning(u"请先登录"_s);
        co_return;
    case GameAccess::Decision::Verdict::UserDataMissing:
        MessageQueue::instance()->failure(decision.message);
        co_return;
    case GameAccess::Decision::Verdict::Restricted:
        Q_EMIT verificationDialogRequested(decision.message);
        co_return;
    }

    // The record on this computer can be edited by anyone; the service decides.
    GameService *service = VelarinApp::instance()->gameService();
    QVariantMap result;
    if (game.isOnlineGame) {
        result = co_await service->playOnlineGame(game.id);
    } else {
        result = co_await service->downloadGame(game.id);
    }
    if (!self) {
        co_return;
    }
    if (!result.value(u"success"_s).toBool()) {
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
        co_return;
    }
    if (game.isOnlineGame) {
        startOnlineGame();
    } else {
        Q_EMIT downloadDialogRequested();
    }
}

void GameCardController::startOnlineGame()
{
    if (!m_game.onlineGameUrlText().isEmpty()) {
        Navigation::instance()->push(u"OnlineGamePage"_s, {{u"game"_s, QVariant::fromValue(m_game)}});
    } else {
        MessageQueue::instance()->failure(m_game.name + u" 暂无可用的游戏链接"_s);
    }
}

void GameCardController::showNotSupported()
{
    QPointer<GameCardController> self(this);
    MessageQueue::Message message;
    message.text = m_game.name + u" 暂不支持当前平台"_s;
    message.color = MessageQueue::colorFor(MessageQueue::Warning);
    message.actionText = u"了解"_s;
    message.action = [self] {
        if (self) {
            Q_EMIT self->platformDialogRequested();
        }
    };
    MessageQueue::instance()->post(std::move(message));
}

void GameCardController::startDownload()
{
    runDownload();
}

QCoro::Task<> GameCardController::runDownload()
{
    const Game game = m_game;
    const QString url = game.platformDownloadUrlText();
    if (url.isEmpty()) {
        showNotSupported();
        co_return;
    }
    MessageQueue::instance()->success(u"开始下载 "_s + game.name, 2000);
    // Whatever becomes of the transfer, the manager is where the user follows it.
    QTimer::singleShot(ManagerDelay, this, [] {
        Navigation::instance()->push(u"DownloadManagerPage"_s);
    });
    // The hand-over to the download service follows once that service is in place.
    co_return;
}

void GameCardController::openVerification()
{
    pushScreen(u"RealNameVerificationPage"_s, u"无法打开实名认证页面: "_s);
}

void GameCardController::openLogin()
{
    Navigation::instance()->pushRoute(u"/login"_s);
}
