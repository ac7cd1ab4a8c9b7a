#include "gamecardcontroller.h"

#include "messagequeue.h"
#include "navigation.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

GameCardController::GameCardController(QObject *parent)
    : QObject(parent)
    , m_actions(new GameActions(GameActions::Style::Card, this))
{
    connect(m_actions, &GameActions::busyChanged, this, &GameCardController::busyChanged);
    connect(m_actions, &GameActions::loginDialogRequested, this, &GameCardController::loginDialogRequested);
    connect(m_actions, &GameActions::accessLimitDialogRequested, this, &GameCardController::accessLimitDialogRequested);
    connect(m_actions, &GameActions::verificationDialogRequested, this, &GameCardController::verificationDialogRequested);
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
    Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(m_game) }, { u"gameId"_s, m_game.id } });
}

void GameCardController::triggerAction()
{
    runAction();
}

QCoro::Task<> GameCardController::runAction()
{
    const Game game = m_game;
    if (!game.isOnlineGame && !game.hasPlatformDownloadUrl()) {
        co_return;
    }
    QPointer<GameCardController> self(this);
    const bool allowed = co_await m_actions->permit(game);
    if (!self || !allowed) {
        co_return;
    }
    if (game.isOnlineGame) {
        m_actions->playOnline(game);
    } else {
        Q_EMIT downloadDialogRequested();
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
    const QString url = m_game.platformDownloadUrlText();
    if (url.isEmpty()) {
        showNotSupported();
    } else {
        m_actions->handOver(m_game, url);
    }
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
