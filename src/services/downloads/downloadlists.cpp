/*
 * Converts lists of download records to and from the text kept under preference-store keys, and
 * edits such lists in memory. A caller reads a list, changes its own copy with the helpers, then
 * saves it with write, or with commit when several lists change together. The helpers never touch
 * the store, so an edit is lost unless it is saved.
 */
#include "downloadlists.h"

using namespace Qt::StringLiterals;

namespace DownloadLists
{
std::optional<QList<DownloadItem>> read(const QString &key)
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(key);
    if (stored.isMissing()) {
        return QList<DownloadItem> {};
    }
    if (!stored.has()) {
        return std::nullopt;
    }
    return parse(stored.value().toUtf8());
}

// Unreadable text looks like an empty list here, so a caller that must not overwrite it uses read
// instead.
QList<DownloadItem> readOrEmpty(const QString &key)
{
    return read(key).value_or(QList<DownloadItem> {});
}

bool write(const QString &key, const QList<DownloadItem> &items)
{
    return PreferenceStore::instance()->setString(key, QString::fromUtf8(serialize(items)));
}

bool commit(const Change &change, PreferenceStore::Durability durability)
{
    PreferenceStore::Batch batch;
    // An unset list keeps its stored contents, while a set but empty one is written and clears
    // them.
    const auto add = [&batch](const QString &key, const std::optional<QList<DownloadItem>> &items) {
        if (items) {
            batch.setString(key, QString::fromUtf8(serialize(*items)));
        }
    };
    add(Downloading, change.downloading);
    add(Completed, change.completed);
    add(Paused, change.paused);
    if (change.hasNewCompleted) {
        batch.setBool(HasNewCompleted, *change.hasNewCompleted);
    }
    // A change with nothing set counts as success without touching the store.
    if (batch.isEmpty()) {
        return true;
    }
    return PreferenceStore::instance()->commit(batch, durability);
}

std::optional<DownloadItem> find(const QList<DownloadItem> &items, const QString &id)
{
    const qsizetype at = indexOf(items, id);
    return at >= 0 ? std::optional<DownloadItem>(items.at(at)) : std::nullopt;
}

void removeAll(QList<DownloadItem> &items, const QString &id)
{
    items.removeIf([&](const DownloadItem &item) {
        return item.id == id;
    });
}

void placeOnce(QList<DownloadItem> &items, const DownloadItem &item)
{
    const qsizetype at = indexOf(items, item.id);
    if (at < 0) {
        items.append(item);
        return;
    }
    items[at] = item;
    // Going backwards keeps the indexes still to be visited valid after a removal: placing a in a,
    // b, a, c, a removes index 4, then 2, leaving a, b, c.
    for (qsizetype i = items.size() - 1; i > at; --i) {
        if (items.at(i).id == item.id) {
            items.removeAt(i);
        }
    }
}

void appendOnce(QList<DownloadItem> &items, const DownloadItem &item)
{
    // The item must not refer to an element of this list, since the removal runs before the item
    // is copied.
    removeAll(items, item.id);
    items.append(item);
}
}
