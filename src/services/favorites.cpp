/*
 * Converts numeric game ids to decimal text and edits a copy of the stored list, which reaches the
 * preference store through one shared write helper; clearing drops the key instead of storing an
 * empty list.
 */
#include "favorites.h"

#include "preferencestore.h"

namespace Favorites
{
namespace
{
void write(const QStringList &list)
{
    PreferenceStore::instance()->setStringList(Key, list);
}
}

QStringList ids()
{
    return PreferenceStore::instance()->getStringList(Key).valueOr({});
}

bool contains(qint64 gameId)
{
    return ids().contains(QString::number(gameId));
}

bool add(qint64 gameId)
{
    QStringList list = ids();
    const QString id = QString::number(gameId);
    if (list.contains(id)) {
        return false;
    }
    list.append(id);
    write(list);
    return true;
}

void append(qint64 gameId)
{
    QStringList list = ids();
    list.append(QString::number(gameId));
    write(list);
}

void remove(qint64 gameId)
{
    QStringList list = ids();
    // With "7", "9", "7" stored, remove(7) leaves "9", "7", and contains(7) still answers true.
    list.removeOne(QString::number(gameId));
    write(list);
}

void clear()
{
    PreferenceStore::instance()->remove(Key);
}
}
