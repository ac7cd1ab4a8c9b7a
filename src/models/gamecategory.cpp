/*
 * Three static tables answer the questions here: label texts keyed by lower-cased category text,
 * the ordered category list with its colours and icons, and platform names. The GameCategory
 * functions search those tables, and the GameCategories methods forward to them, turning a failed
 * lookup into a default GameCategory so that QML receives a plain value instead of an optional.
 * Each table is built on first use and only read afterwards, so no call has to come before
 * another.
 */
#include "gamecategory.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace
{
struct Labels
{
    QString card;
    QString detail;
};

// Keys must be lower case, because cardLabel() and detailLabel() lower-case their argument before
// searching. A category added to all() needs an entry here too, otherwise its labels fall back to
// the raw text.
const QHash<QString, Labels> &labelTable()
{
    static const QHash<QString, Labels> table {
        { u"action"_s, { u"动作"_s, u"动作游戏"_s } },
        { u"adventure"_s, { u"冒险"_s, u"冒险游戏"_s } },
        { u"puzzle"_s, { u"益智"_s, u"益智游戏"_s } },
        { u"strategy"_s, { u"策略"_s, u"策略游戏"_s } },
        { u"racing"_s, { u"赛车"_s, u"赛车游戏"_s } },
        { u"sports"_s, { u"体育"_s, u"体育游戏"_s } },
        { u"casual"_s, { u"休闲"_s, u"休闲游戏"_s } },
        { u"rpg"_s, { u"RPG"_s, u"RPG游戏"_s } },
        { u"shooter"_s, { u"射击"_s, u"射击游戏"_s } },
        { u"simulation"_s, { u"模拟"_s, u"模拟游戏"_s } },
        { u"legend"_s, { u"传奇游戏"_s, u"传奇游戏"_s } },
        { u"传奇"_s, { u"传奇游戏"_s, u"传奇游戏"_s } },
        { u"传奇游戏"_s, { u"传奇游戏"_s, u"传奇游戏"_s } },
    };
    return table;
}

GameCategory make(int index, const QString &code, const QString &name, const char *color, const QString &icon)
{
    GameCategory category;
    category.index = index;
    category.code = code;
    category.name = name;
    category.color = QColor(QLatin1StringView(color));
    category.icon = icon;
    return category;
}
}

// Each index must equal the entry's position: at() picks by position, while the returned value
// carries the index given here. The names are kept apart from the detail labels, and the two can
// differ, as they do for "rpg".
const QList<GameCategory> &GameCategory::all()
{
    static const QList<GameCategory> categories {
        make(0, u"action"_s, u"动作游戏"_s, "#F44336", u"sports_martial_arts"_s),
        make(1, u"adventure"_s, u"冒险游戏"_s, "#4CAF50", u"explore"_s),
        make(2, u"puzzle"_s, u"益智游戏"_s, "#9C27B0", u"extension"_s),
        make(3, u"strategy"_s, u"策略游戏"_s, "#3F51B5", u"psychology"_s),
        make(4, u"racing"_s, u"赛车游戏"_s, "#FF9800", u"directions_car"_s),
        make(5, u"sports"_s, u"体育游戏"_s, "#2196F3", u"sports_basketball"_s),
        make(6, u"casual"_s, u"休闲游戏"_s, "#E91E63", u"sports_esports"_s),
        make(7, u"rpg"_s, u"角色扮演"_s, "#009688", u"person"_s),
        make(8, u"shooter"_s, u"射击游戏"_s, "#FF5722", u"gps_fixed"_s),
        make(9, u"simulation"_s, u"模拟游戏"_s, "#795548", u"build"_s),
        make(10, u"legend"_s, u"传奇游戏"_s, "#FFC107", u"fireplace"_s),
    };
    return categories;
}

// The comparison is case-sensitive: "rpg" finds entry 7, while "RPG" gives nullopt even though
// cardLabel("RPG") finds a label.
std::optional<GameCategory> GameCategory::fromCode(const QString &code)
{
    for (const GameCategory &category : all()) {
        if (category.code == code) {
            return category;
        }
    }
    return std::nullopt;
}

QString GameCategory::cardLabel(const QString &category)
{
    const auto it = labelTable().constFind(category.toLower());
    // A miss returns the argument itself, not its lower-cased form, so "Board" stays "Board".
    return it == labelTable().cend() ? category : it->card;
}

QString GameCategory::detailLabel(const QString &category)
{
    const auto it = labelTable().constFind(category.toLower());
    return it == labelTable().cend() ? category : it->detail;
}

QString GameCategory::platformLabel(const QString &platformKey)
{
    static const QHash<QString, QString> labels {
        { u"android"_s, u"Android"_s },
        { u"ios"_s, u"iOS"_s },
        { u"windows"_s, u"Windows"_s },
        { u"macApple"_s, u"macOS"_s },
        { u"macIntel"_s, u"macOS"_s },
        { u"linux"_s, u"Linux"_s },
    };
    // The key doubles as the fallback value. It is not lower-cased, since "macApple" and
    // "macIntel" are stored with capitals.
    return labels.value(platformKey, platformKey);
}

GameCategories::GameCategories(QObject *parent)
    : QObject(parent)
{
}

QVariantList GameCategories::all() const
{
    QVariantList list;
    list.reserve(GameCategory::all().size());
    for (const GameCategory &category : GameCategory::all()) {
        list.append(QVariant::fromValue(category));
    }
    return list;
}

int GameCategories::count() const
{
    return static_cast<int>(GameCategory::all().size());
}

GameCategory GameCategories::byCode(const QString &code) const
{
    // The default value has index -1, so isValid() is false, and its code, name and icon are
    // empty.
    return GameCategory::fromCode(code).value_or(GameCategory {});
}

GameCategory GameCategories::at(int index) const
{
    const QList<GameCategory> &categories = GameCategory::all();
    // The range test comes first because QList::at() requires an index inside the list; -1 or 11
    // gives the invalid category.
    return index >= 0 && index < categories.size() ? categories.at(index) : GameCategory {};
}

QString GameCategories::displayName(const QString &code) const
{
    return byCode(code).name;
}

QColor GameCategories::color(const QString &code) const
{
    const GameCategory category = byCode(code);
    // A default QColor is an invalid colour rather than a transparent one, so an unknown code is
    // given transparent explicitly.
    return category.isValid() ? category.color : QColor(Qt::transparent);
}

QString GameCategories::icon(const QString &code) const
{
    return byCode(code).icon;
}

QString GameCategories::cardLabel(const QString &category) const
{
    return GameCategory::cardLabel(category);
}

QString GameCategories::detailLabel(const QString &category) const
{
    return GameCategory::detailLabel(category);
}

QString GameCategories::platformLabel(const QString &platformKey) const
{
    return GameCategory::platformLabel(platformKey);
}
