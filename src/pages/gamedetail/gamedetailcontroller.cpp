/*
 * Supplies the detail page with one game and the texts, icon and colours derived from it. A record
 * arrives through setGame, or through setGameId, which searches the loaded catalogue first and
 * asks the service otherwise; both routes end in setGame. That method stores the record, checks
 * youth mode, rebuilds the similar games and only then emits gameChanged, since most properties
 * are read again on that one signal. Label, icon and colour of the main button all follow from
 * mainAction, so they cannot disagree.
 */
#include "gamedetailcontroller.h"

#include "apppalette.h"
#include "favorites.h"
#include "gamecardcontroller.h"
#include "gamecategory.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "velarinapp.h"

#include <QPointer>

using namespace Qt::StringLiterals;

GameDetailController::GameDetailController(QObject *parent)
    : QObject(parent)
    , m_actions(new GameActions(GameActions::Style::DetailPage, this))
{
    // The dialogs belong to the page, so the requests of GameActions are passed on as this
    // controller's own signals.
    connect(m_actions, &GameActions::loginDialogRequested, this, &GameDetailController::loginDialogRequested);
    connect(m_actions, &GameActions::accessLimitDialogRequested, this, &GameDetailController::accessLimitDialogRequested);
}

void GameDetailController::setGame(const Game &game)
{
    // The whole record is compared, not just the id: newer data for the same game still goes
    // through and refreshes the page.
    if (m_hasGame && game == m_game) {
        return;
    }
    // Must be worked out before m_game is overwritten; afterwards the ids would always match.
    const bool sameGame = m_hasGame && game.id == m_game.id;
    m_game = game;
    m_hasGame = true;
    if (!GameService::isGameVisible(m_game)) {
        refuseInYouthMode();
    }
    refreshSimilar();
    Q_EMIT gameChanged();
    // Once the game is known its stored favourite state shows; afterwards only the heart
    // changes the flag.
    if (!sameGame) {
        setFavorite(Favorites::contains(m_game.id));
    }
}

void GameDetailController::setGameId(qint64 id)
{
    // Without m_hasGame, an id equal to that of the still empty m_game would be taken as already
    // loaded.
    if (m_hasGame && m_game.id == id) {
        return;
    }
    lookUp(id);
}

void GameDetailController::lookUp(qint64 id)
{
    GameService *service = VelarinApp::instance()->gameService();
    for (const Game &game : service->games()) {
        if (game.id == id) {
            setGame(game);
            return;
        }
    }
    // The reply can come after the page has closed, so the callback holds a guarded pointer. An
    // empty result leaves the page as it was.
    QPointer<GameDetailController> self(this);
    service->getGameById(id).then([self, id](const std::optional<Game> &game) {
        // A record handed in meanwhile wins over the one fetched.
        if (self && game && !(self->m_hasGame && self->m_game.id == id)) {
            self->setGame(*game);
        }
    });
}

void GameDetailController::refuseInYouthMode()
{
    // The game was reached past the hiding lists (a link, an id, a list opened before youth
    // mode came on): the page says why and goes, once.
    if (m_refused) {
        return;
    }
    // Never set back, so a later setGame with a hidden game cannot pop a second page off the
    // stack.
    m_refused = true;
    MessageQueue::instance()->failure(u"青少年模式下不可访问该游戏"_s);
    Navigation::instance()->pop();
}

void GameDetailController::refreshSimilar()
{
    m_similarItems.clear();
    const QList<Game> similar = similarGames(m_game, VelarinApp::instance()->gameService()->games());
    for (const Game &game : similar) {
        m_similarItems.append(QVariantMap { { u"title"_s, game.name }, { u"ratingText"_s, game.ratingText() }, { u"game"_s, QVariant::fromValue(game) } });
    }
    // The fixed titles carry a null game, which marks them as entries that cannot be opened.
    if (similar.isEmpty()) {
        for (const QString &title : fallbackSimilarTitles()) {
            m_similarItems.append(QVariantMap { { u"title"_s, title }, { u"ratingText"_s, u"4.5"_s }, { u"game"_s, QVariant() } });
        }
    }
}

QList<Game> GameDetailController::similarGames(const Game &game, const QList<Game> &catalogue)
{
    QList<Game> similar;
    // Without this, a game with no category would match all others that have none.
    if (game.category.isEmpty()) {
        return similar;
    }
    for (const Game &other : catalogue) {
        if (other.id != game.id && other.category.compare(game.category, Qt::CaseInsensitive) == 0) {
            similar.append(other);
            if (similar.size() == SimilarCount) {
                break;
            }
        }
    }
    return similar;
}

QStringList GameDetailController::fallbackSimilarTitles()
{
    return { u"和平精英"_s, u"绝地求生"_s, u"CF手游"_s, u"PUBG Mobile"_s, u"荒野行动"_s };
}

QString GameDetailController::ratingText() const
{
    return m_game.ratingText();
}

double GameDetailController::starFill() const
{
    return Game::starFraction(m_game.rating);
}

void GameDetailController::setScreenshotIndex(int index)
{
    if (index != m_screenshotIndex) {
        m_screenshotIndex = index;
        Q_EMIT screenshotIndexChanged();
    }
}

GameDetailController::MainAction GameDetailController::mainAction() const
{
    switch (m_game.action()) {
    case Game::Action::Play:
        return Play;
    case Game::Action::Download:
        return Download;
    case Game::Action::Unsupported:
        break;
    }
    return Unsupported;
}

QString GameDetailController::mainActionLabel() const
{
    switch (mainAction()) {
    case Play:
        return u"立即试玩"_s;
    case Download:
        return u"立即下载"_s;
    case Unsupported:
        break;
    }
    return u"暂不支持本平台"_s;
}

QString GameDetailController::mainActionIcon() const
{
    switch (mainAction()) {
    case Play:
        return u"play_arrow"_s;
    case Download:
        return u"download"_s;
    case Unsupported:
        break;
    }
    return u"block"_s;
}

QColor GameDetailController::mainActionColor() const
{
    switch (mainAction()) {
    case Play:
        return AppPalette::success();
    case Download:
        return AppPalette::primary();
    case Unsupported:
        break;
    }
    return AppPalette::neutral();
}

// Year, month and day are joined by hand, with month and day padded to two digits. An invalid date
// has zero for its parts and gives "0-00-00".
QString GameDetailController::formatDate(const QDateTime &date)
{
    const QDate day = date.date();
    return QString::number(day.year()) + u'-' + QString::number(day.month()).rightJustified(2, u'0') + u'-'
        + QString::number(day.day()).rightJustified(2, u'0');
}

// The unit is picked from the unrounded count: 12345 gives "1.2万", 100000000 gives "1.0亿", and
// 99999999 stays below the upper bound and gives "10000.0万".
QString GameDetailController::formatDownloads(qint64 count)
{
    if (count >= 100000000) {
        return QString::number(static_cast<double>(count) / 100000000.0, 'f', 1) + u"亿"_s;
    }
    if (count >= 10000) {
        return QString::number(static_cast<double>(count) / 10000.0, 'f', 1) + u"万"_s;
    }
    return QString::number(count);
}

QString GameDetailController::categoryDisplayName(const QString &category)
{
    return GameCategory::detailLabel(category);
}

void GameDetailController::onScrolled(double offset)
{
    // The comparison is strict, so an offset of exactly 200 still gives 0. The signal goes out
    // only when the threshold is crossed, not on each scroll step.
    const double target = offset > ScrollThreshold ? 1.0 : 0.0;
    if (target != m_headerTarget) {
        m_headerTarget = target;
        Q_EMIT headerTargetChanged();
    }
}

void GameDetailController::openSimilar(const Game &game)
{
    // The record travels with its id, so the new page need not look it up; setGameId does nothing
    // once the record with that id is set.
    Navigation::instance()->push(u"GameDetailPage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"gameId"_s, game.id } });
}
