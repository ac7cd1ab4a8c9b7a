#pragma once

#include "downloaditem.h"
#include "preferencestore.h"

#include <optional>

// The stored download lists in the preference store. A record moves from one list to another
// in one transaction of the store (commit), never as a removal and an addition: a crash
// between two separate writes would lose it, or show it twice.
namespace DownloadLists
{
// Reads a list from the preference store; a missing key is an empty list, an unreadable one
// (garbage, or a value of another type) is nothing.
[[nodiscard]] std::optional<QList<DownloadItem>> read(const QString &key);
// The list, or an empty one when the stored text is unreadable.
[[nodiscard]] QList<DownloadItem> readOrEmpty(const QString &key);
bool write(const QString &key, const QList<DownloadItem> &items);

// The new contents of some lists (and the new-finished flag), written together.
struct Change
{
    std::optional<QList<DownloadItem>> downloading;
    std::optional<QList<DownloadItem>> completed;
    std::optional<QList<DownloadItem>> paused;
    std::optional<bool> hasNewCompleted;
};
bool commit(const Change &change, PreferenceStore::Durability durability = PreferenceStore::Durability::Durable);

// The first entry with the id, or nothing.
[[nodiscard]] std::optional<DownloadItem> find(const QList<DownloadItem> &items, const QString &id);
void removeAll(QList<DownloadItem> &items, const QString &id);
// Puts the item where the first entry of its id stands (further copies dropped), or at the end.
void placeOnce(QList<DownloadItem> &items, const DownloadItem &item);
// Appends the item, with no other copy of its id left in the list.
void appendOnce(QList<DownloadItem> &items, const DownloadItem &item);
}
