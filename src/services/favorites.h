#pragma once

#include <QString>
#include <QStringList>

// The stored favourites list, "favorites": game ids as decimal text, oldest favourite first.
// Only the game detail page and the favourites page use it. Every operation reads the store
// afresh and writes the whole list back in the same step, so two screens never undo each
// other's change.
namespace Favorites
{
inline const QString Key = QStringLiteral("favorites");

// The stored ids; a missing key (or a value of another type) is an empty list.
[[nodiscard]] QStringList ids();
[[nodiscard]] bool contains(qint64 gameId);
// Appends the id unless it is already there. False when nothing was written.
bool add(qint64 gameId);
// Appends the id even when it is already there (the favourites page's undo).
void append(qint64 gameId);
// Removes the first element equal to the id (the list is written back either way).
void remove(qint64 gameId);
// Removes the key.
void clear();
}
