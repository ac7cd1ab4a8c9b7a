// What the detail page does when the user acts on it: the favourite toggle, the share sheet
// and the main button. The steps of a download or a play are the ones the game card runs too
// (GameActions); only the page's own answers are here.
#include "gamedetailcontroller.h"

#include "favorites.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "platform.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void GameDetailController::setFavorite(bool favorite)
{
    if (favorite != m_isFavorite) {
        m_isFavorite = favorite;
        Q_EMIT isFavoriteChanged();
    }
}

void GameDetailController::toggleFavorite()
{
    if (!m_hasGame) {
        return;
    }
    setFavorite(!m_isFavorite);
    // The list is read afresh by each operation: another screen may have changed it. Adding
    // an id that is already there writes nothing, and the flag is set all the same.
    if (m_isFavorite) {
        Favorites::add(m_game.id);
        MessageQueue::instance()->postText(u"已添加到收藏"_s, QColor(0x00D68F), 2000);
    } else {
        Favorites::remove(m_game.id);
        MessageQueue::instance()->postText(u"已取消收藏"_s, QColor(0xFF6B6B), 2000);
    }
}

void GameDetailController::shareGame()
{
    Q_EMIT shareSheetRequested();
}

void GameDetailController::copyLink()
{
    Platform::copyToClipboard(GameActions::shareText(m_game));
    MessageQueue::instance()->success(u"链接已复制到剪贴板"_s);
}

void GameDetailController::runMainAction()
{
    runMain();
}

QCoro::Task<> GameDetailController::runMain()
{
    const Game game = m_game;
    if (!m_hasGame || mainAction() == Unsupported) {
        co_return;
    }
    if (!GameService::isGameVisible(game)) {
        MessageQueue::instance()->failure(u"青少年模式下不可访问该游戏"_s);
        co_return;
    }
    QPointer<GameDetailController> self(this);
    const bool allowed = co_await m_actions->permit(game);
    if (!self || !allowed) {
        co_return;
    }
    if (game.isOnlineGame) {
        m_actions->playOnline(game);
        co_return;
    }
    const QString url = game.platformDownloadUrlText();
    if (url.isEmpty()) {
        MessageQueue::instance()->warning(u"抱歉，"_s + MessageQueue::isolate(game.name) + u" 暂不支持当前平台下载"_s);
        co_return;
    }
    m_actions->handOver(game, url);
}

void GameDetailController::openLogin()
{
    GameActions::openLogin();
}

void GameDetailController::openVerification()
{
    GameActions::openVerification();
}
