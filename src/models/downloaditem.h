#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The four states of a download entry. The stored form is the index, so the order is fixed.
enum class DownloadStatus {
    Downloading = 0,
    Completed = 1,
    Paused = 2,
    Cancelled = 3,
};

// Published on a running transfer's progress stream. It carries nothing: a listener that
// wants figures reads the entry again from "downloading_items".
struct DownloadProgress
{
};

// One entry of the download lists. Apart from `status`, an entry is never edited: a change
// builds a new entry from the old one's fields.
struct DownloadItem
{
    QString id;
    QString name;
    QString size;
    double progress = 0.0;
    QString speed;
    QString icon;
    DownloadStatus status = DownloadStatus::Downloading;
    std::optional<QDateTime> completedTime;
    std::optional<QString> filePath;
    std::optional<QString> downloadUrl;
    std::optional<QString> fileName;

    // The eleven keys with nulls included; QJsonObject orders its keys by name, so the text
    // form (toJsonText) is written by hand to keep the field order.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QByteArray toJsonText() const;

    // Strict: no alternative keys, no defaults for the five texts, `status` an integer 0..3.
    // Nothing when any rule is broken.
    [[nodiscard]] static std::optional<DownloadItem> fromJson(const QJsonObject &object);

    bool operator==(const DownloadItem &other) const = default;
};

Q_DECLARE_METATYPE(DownloadItem)
Q_DECLARE_METATYPE(DownloadProgress)

// The keys of the three stored lists and the flag, and their text form: read all or nothing,
// written compactly. Reading and writing them in the store is the download service's
// (services/downloads/downloadlists.h).
namespace DownloadLists
{
inline const QString Downloading = QStringLiteral("downloading_items");
inline const QString Completed = QStringLiteral("completed_items");
inline const QString Paused = QStringLiteral("paused_items");
inline const QString HasNewCompleted = QStringLiteral("has_new_completed_items");

// Nothing when the text is not a JSON array or any element fails to read.
[[nodiscard]] std::optional<QList<DownloadItem>> parse(const QByteArray &text);
[[nodiscard]] QByteArray serialize(const QList<DownloadItem> &items);

// Position of the first entry with this id, or -1.
[[nodiscard]] qsizetype indexOf(const QList<DownloadItem> &items, const QString &id);
}
