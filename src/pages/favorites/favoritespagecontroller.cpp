#include "favoritespagecontroller.h"

#include "diagnostics.h"
#include "favorites.h"
#include "gamelistmodel.h"
#include "gameservice.h"
#include "messagequeue.h"
#include "parentalcontrolservice.h"
#include "velarinapp.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

FavoritesPageController::FavoritesPageController(QObject *parent)
    : QObject(parent)
    , m_model(new GameListModel(this))
{
    // Youth mode switched or its categories edited while the section is kept: the same
    // favourites, shown through the new filter.
    connect(ParentalControlService::events(), &ParentalControlEvents::restrictionsChanged, this, [this] {
        setGames(m_all);
    });
}

QString FavoritesPageController::countText() const
{
    return u"共 "_s + QString::number(count()) + u" 款收藏的游戏"_s;
}

void FavoritesPageController::setGames(QList<Game> games)
{
    m_all = std::move(games);
    // Youth mode hides favourites of categories a child may not see; the stored list keeps them.
    m_games = GameService::visibleGames(m_all);
    m_model->setGames(m_games);
    Q_EMIT gamesChanged();
}

void FavoritesPageController::loadFavorites()
{
    loadFavoritesTask();
}

QCoro::Task<> FavoritesPageController::loadFavoritesTask()
{
    // The section is shown again while a load is still under way: the newer load decides.
    const quint64 generation = ++m_loadGeneration;
    m_loadRunning = true;
    QPointer<FavoritesPageController> self(this);
    const QStringList ids = Favorites::ids();
    QList<Game> games;
    GameService *service = m_lookup ? nullptr : VelarinApp::instance()->gameService();
    for (const QString &text : ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok) {
            Diagnostics::line(u"解析游戏ID失败: FormatException: not a game id: \""_s + text + u'"');
            continue;
        }
        // Two plain awaits: GCC 12 evaluates both arms of a conditional operand of co_await.
        std::optional<Game> game;
        if (m_lookup) {
            game = co_await m_lookup(id);
        } else {
            game = co_await service->getGameById(id);
        }
        if (!self || generation != m_loadGeneration) {
            co_return;
        }
        if (game) {
            games.append(*game);
        }
    }
    if (generation == m_loadGeneration) {
        m_loadRunning = false;
        setGames(std::move(games));
    }
}

bool FavoritesPageController::dropRunningLoad()
{
    const bool wasRunning = m_loadRunning;
    ++m_loadGeneration;
    m_loadRunning = false;
    return wasRunning;
}

void FavoritesPageController::removeFavorite(qint64 gameId)
{
    const auto found = std::find_if(m_games.cbegin(), m_games.cend(), [gameId](const Game &game) {
        return game.id == gameId;
    });
    if (found == m_games.cend()) {
        return;
    }
    const Game game = *found;
    // A load under way read the stored list before this change and would bring the game back:
    // it gives way to a new one that reads the list as it is now.
    const bool reload = dropRunningLoad();
    Favorites::remove(gameId);
    QList<Game> remaining = m_all;
    remaining.removeIf([gameId](const Game &g) {
        return g.id == gameId;
    });
    setGames(std::move(remaining));
    if (reload) {
        loadFavorites();
    }

    QPointer<FavoritesPageController> self(this);
    MessageQueue::Message message;
    message.text = u"已取消收藏 "_s + MessageQueue::isolate(game.name);
    message.color = QColor(u"#FF6B6B"_s);
    message.actionText = u"撤销"_s;
    message.action = [self, game] {
        if (self) {
            self->undoRemoval(game);
        } else {
            Favorites::append(game.id);
        }
    };
    MessageQueue::instance()->post(std::move(message));
}

void FavoritesPageController::undoRemoval(const Game &game)
{
    // As for a removal: a load that read the list before the undo would drop the game again.
    const bool reload = dropRunningLoad();
    Favorites::append(game.id);
    QList<Game> games = m_all;
    games.append(game);
    setGames(std::move(games));
    if (reload) {
        loadFavorites();
    }
}

void FavoritesPageController::clearFavorites()
{
    Favorites::clear();
    // A load still under way would bring the cleared games back.
    dropRunningLoad();
    setGames({});
    MessageQueue::instance()->postText(u"已清空所有收藏"_s, QColor(u"#FF6B6B"_s));
}

void FavoritesPageController::sortGames(QList<Game> &games, SortOrder order, const QStringList &storedIds)
{
    switch (order) {
    case ByFavoriteTime: {
        // The later an id stands in the stored list, the more recently it was added.
        const auto addedAt = [&storedIds](const Game &game) {
            return storedIds.lastIndexOf(QString::number(game.id));
        };
        std::stable_sort(games.begin(), games.end(), [&addedAt](const Game &a, const Game &b) {
            return addedAt(a) > addedAt(b);
        });
        break;
    }
    case ByRating:
        std::stable_sort(games.begin(), games.end(), [](const Game &a, const Game &b) {
            return a.rating > b.rating;
        });
        break;
    case ByDownloads:
        std::stable_sort(games.begin(), games.end(), [](const Game &a, const Game &b) {
            return a.downloads > b.downloads;
        });
        break;
    case ByName:
        // QString compares UTF-16 code units, so "B" comes before "a".
        std::stable_sort(games.begin(), games.end(), [](const Game &a, const Game &b) {
            return a.name < b.name;
        });
        break;
    }
}

void FavoritesPageController::sortBy(SortOrder order)
{
    QList<Game> games = m_all;
    sortGames(games, order, Favorites::ids());
    setGames(std::move(games));
}
