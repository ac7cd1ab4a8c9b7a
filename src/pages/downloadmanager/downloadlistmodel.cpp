/*
 * Stores one row map per card and turns each new set of rows into either a full reset or updates
 * of single rows, depending on whether the entry ids still match. A name's position in roles()
 * plus Qt::UserRole is its role number, and data() and roleNames() both rely on that.
 */
#include "downloadlistmodel.h"

using namespace Qt::StringLiterals;

namespace
{
const QList<QByteArray> &roles()
{
    static const QList<QByteArray> names
        = { "entryId", "name", "spokenName", "sizeText", "progress", "percentText", "speed", "downloading", "completed", "completedText", "iconSource" };
    return names;
}

QString idOf(const QVariant &row)
{
    return row.toMap().value(u"entryId"_s).toString();
}
}

void DownloadListModel::setRows(const QVariantList &rows)
{
    bool sameEntries = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameEntries && i < rows.size(); ++i) {
        // Ids are compared by position, so a new order counts as different entries: A, B against
        // B, A fails at row 0 and resets the model.
        sameEntries = idOf(rows.at(i)) == idOf(m_rows.at(i));
    }
    if (!sameEntries) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != m_rows.at(i)) {
            m_rows[i] = rows.at(i);
            Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
}

int DownloadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DownloadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const int at = role - Qt::UserRole;
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole, give a negative position and
    // yield an empty variant.
    if (at < 0 || at >= roles().size()) {
        return {};
    }
    return m_rows.at(index.row()).toMap().value(QString::fromLatin1(roles().at(at)));
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles().size(); ++i) {
        names.insert(Qt::UserRole + i, roles().at(i));
    }
    return names;
}
