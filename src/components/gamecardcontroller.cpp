/*
 * Presents one game to a card and turns the card's presses into actions. The texts, icon and
 * colour are computed from m_game on each read, and all of them are announced by gameChanged(). A
 * press runs triggerAction(), runAction() and the permission check, then either opens the online
 * game or asks for the download dialog, whose button leads through startDownload() to
 * runDownload(). Since setGame() may replace m_game in between, that path works on copies of the
 * game taken at the press.
 */
#include "gamecardcontroller.h"

#include "apppalette.h"
#include "messagequeue.h"
#include "navigation.h"

#include <QPointer>

using namespace Qt::StringLiterals;

GameCardController::GameCardController(QObject *parent)
    : QObject(parent)
    , m_actions(new GameActions(GameActions::Style::Card, this))
{
    // The card listens to this controller alone, so the signals are passed on unchanged. busy()
    // reads straight from m_actions, and bindings to it refresh only through this first
    // connection.
    connect(m_actions, &GameActions::busyChanged, this, &GameCardController::busyChanged);
    connect(m_actions, &GameActions::loginDialogRequested, this, &GameCardController::loginDialogRequested);
    connect(m_actions, &GameActions::accessLimitDialogRequested, this, &GameCardController::accessLimitDialogRequested);
    connect(m_actions, &GameActions::verificationDialogRequested, this, &GameCardController::verificationDialogRequested);
}

// An equal game is ignored, which spares every property bound to gameChanged() a new evaluation.
// m_pressedGame is left alone, so an open download dialog keeps its game.
void GameCardController::setGame(const Game &game)
{
    if (game == m_game) {
        return;
    }
    m_game = game;
    Q_EMIT gameChanged();
}

// The switch has no default, so a compiler can warn when Game::Action gains a value; until it is
// handled, such a value counts as Unsupported.
GameCardController::ActionState GameCardController::actionStateFor(const Game &game)
{
    switch (game.action()) {
    case Game::Action::Play:
        return Play;
    case Game::Action::Download:
        return Download;
    case Game::Action::Unsupported:
        break;
    }
    return Unsupported;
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

// Rating and action are always present, while category and size are left out when spokenText()
// returns nothing. Without both, the result has the form "评分 …，操作 下载".
QString GameCardController::accessibleDescription() const
{
    QStringList parts;
    const QString category = Game::spokenText(categoryLabel());
    if (!category.isEmpty()) {
        parts.append(u"分类 "_s + category);
    }
    parts.append(u"评分 "_s + ratingText());
    const QString size = Game::spokenText(m_game.size, 20);
    if (!size.isEmpty()) {
        parts.append(u"大小 "_s + size);
    }
    parts.append(u"操作 "_s + actionLabel());
    return parts.join(u"，"_s);
}

// For a downloadable game with the spoken name "Chess" this gives "下载：Chess".
QString GameCardController::actionDescription() const
{
    return actionLabel() + u"："_s + accessibleName();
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
        return AppPalette::success();
    case Unsupported:
        return AppPalette::neutral();
    case Download:
        break;
    }
    return AppPalette::primary();
}

void GameCardController::openDetail()
{
    Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(m_game) }, { u"gameId"_s, m_game.id } });
}

void GameCardController::triggerAction()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    runAction();
}

QCoro::Task<> GameCardController::runAction()
{
    const Game game = m_game;
    // Ends before permit(), so a game with nothing to download causes neither an access check nor
    // a request to the service.
    if (!game.isOnlineGame && !game.hasPlatformDownloadUrl()) {
        co_return;
    }
    QPointer<GameCardController> self(this);
    const bool allowed = co_await m_actions->permit(game);
    // self is tested first. m_actions is a child of this controller and is gone with it, so it may
    // be used only after this line.
    if (!self || !allowed) {
        co_return;
    }
    if (game.isOnlineGame) {
        m_actions->playOnline(game);
    } else {
        // Stored before the signal, so that a handler calling startDownload() at once already
        // finds it.
        m_pressedGame = game;
        Q_EMIT downloadDialogRequested(game.name, game.size);
    }
}

void GameCardController::showNotSupported(const Game &game)
{
    QPointer<GameCardController> self(this);
    MessageQueue::Message message;
    message.text = MessageQueue::isolate(game.name) + u" 暂不支持当前平台"_s;
    message.color = MessageQueue::colorFor(MessageQueue::Warning);
    message.actionText = u"了解"_s;
    // The name and platforms are copied into the action because the button may be pressed after
    // the game passed in has gone out of scope.
    message.action = [self, name = game.name, platforms = game.supportedPlatforms()] {
        if (self) {
            Q_EMIT self->platformDialogRequested(name, platforms);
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
    // The dialog was opened for the game pressed then; a card the grid reused meanwhile shows
    // another one, which the user never agreed to download.
    const Game game = m_pressedGame.value_or(m_game);
    const QString url = game.platformDownloadUrlText();
    if (url.isEmpty()) {
        showNotSupported(game);
    } else {
        m_actions->handOver(game, url);
    }
    // Nothing above waits, so the whole body has run by the time the call returns; this statement
    // is what makes the function a coroutine.
    co_return;
}

void GameCardController::openVerification()
{
    GameActions::openVerification();
}

void GameCardController::openLogin()
{
    GameActions::openLogin();
}
