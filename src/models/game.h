#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJsonArray;

// One catalogue entry as the web service delivers it. A plain value: the fields are public and
// named as their JSON keys; QML sees the same names as properties of a `game` value.
struct Game
{
    Q_GADGET
    QML_VALUE_TYPE(game)
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl)
    Q_PROPERTY(QStringList screenshots MEMBER screenshots)
    Q_PROPERTY(double rating MEMBER rating)
    Q_PROPERTY(qint64 downloads MEMBER downloads)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString developer MEMBER developer)
    Q_PROPERTY(QDateTime releaseDate MEMBER releaseDate)
    Q_PROPERTY(bool isFeatured MEMBER isFeatured)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString packageName MEMBER packageName)
    Q_PROPERTY(QString downloadUrl MEMBER downloadUrl)
    // An object of platform key -> URL, or null when the record has no per-platform map.
    Q_PROPERTY(QVariant downloadUrls READ downloadUrlsForQml)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt)
    Q_PROPERTY(bool isOnlineGame MEMBER isOnlineGame)
    // "" when the record has none; hasOnlineGameUrl tells the two apart.
    Q_PROPERTY(QString onlineGameUrl READ onlineGameUrlText)
    Q_PROPERTY(bool hasOnlineGameUrl READ hasOnlineGameUrl)
    // Derived values the screens show.
    Q_PROPERTY(QString platformDownloadUrl READ platformDownloadUrlText)
    Q_PROPERTY(bool hasPlatformDownloadUrl READ hasPlatformDownloadUrl)
    Q_PROPERTY(QStringList supportedPlatforms READ supportedPlatforms)
    Q_PROPERTY(QString cardLabel READ cardLabel)
    Q_PROPERTY(QString detailLabel READ detailLabel)
    Q_PROPERTY(QString ratingText READ ratingText)
    // The name as a screen reader says it (see spokenText).
    Q_PROPERTY(QString spokenName READ spokenName)

public:
    qint64 id = 0;
    QString name;
    QString description;
    QString category;
    QString imageUrl;
    QString iconUrl;
    QStringList screenshots;
    double rating = 0.0;
    qint64 downloads = 0;
    QString size;
    QString version;
    QString developer;
    QDateTime releaseDate;
    bool isFeatured = false;
    QStringList tags;
    QString packageName;
    QString downloadUrl;
    std::optional<QMap<QString, QString>> downloadUrls;
    QString status = QStringLiteral("active");
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isOnlineGame = false;
    std::optional<QString> onlineGameUrl;

    // Reads a record leniently (alternative snake_case keys, defaults, lists and maps that
    // arrive as JSON text). None when the record is unreadable: a value of the wrong JSON kind,
    // a list element or map value that is not text, or a date text that does not parse.
    [[nodiscard]] static std::optional<Game> fromJson(const QJsonObject &json);
    // Every element read with fromJson; none when one element is not a readable object.
    [[nodiscard]] static std::optional<QList<Game>> listFromJson(const QJsonArray &array);
    // The readable elements, in order; the indexes of the others go to skipped. One bad record
    // from the service must not cost the user the rest of the catalogue.
    [[nodiscard]] static QList<Game> readableFromJson(const QJsonArray &array, QList<qsizetype> *skipped = nullptr);

    // What a game's action button offers: a browser game is played, a game with a Windows
    // installer downloaded, any other is not supported here. Card and detail page alike.
    enum class Action {
        Play,
        Download,
        Unsupported,
    };
    [[nodiscard]] Action action() const;
    // A rating in its shortest decimal form with at least one decimal: 4 gives "4.0".
    [[nodiscard]] static QString formatRating(double rating);
    [[nodiscard]] QString ratingText() const { return formatRating(rating); }
    // How much of the five stars is filled: the rating out of 5, a rating outside 0..5 (or
    // not a number) drawn as 0 or 5 stars.
    [[nodiscard]] static double starFraction(double rating);

    // The 23 camelCase keys. A QJsonObject keeps its keys sorted; toJsonText() writes them in
    // field order.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QByteArray toJsonText() const;

    // The "windows" installer: with a non-empty per-platform map only its "windows" entry
    // (possibly empty text, none when absent); without one, downloadUrl unless it is empty.
    [[nodiscard]] std::optional<QString> getPlatformDownloadUrl() const;
    // Present and not empty: what callers test before offering a download.
    [[nodiscard]] bool hasPlatformDownloadUrl() const;
    [[nodiscard]] QString platformDownloadUrlText() const { return getPlatformDownloadUrl().value_or(QString()); }

    // Platform labels for the game card, or ["通用平台"] / ["暂无可用平台"].
    [[nodiscard]] QStringList supportedPlatforms() const;

    [[nodiscard]] QString cardLabel() const;
    // Text from the service made fit for the accessibility tree: control characters dropped,
    // runs of white space made one space, trimmed, and cut to maxLength characters with "…".
    // A screen reader reads every character of a name aloud, and a name of hundreds of
    // characters or with a stray line break would make the control it names unusable.
    [[nodiscard]] static QString spokenText(const QString &text, qsizetype maxLength = 40);
    // spokenText of the name; "未命名游戏" when nothing readable is left.
    [[nodiscard]] QString spokenName() const;
    [[nodiscard]] QString detailLabel() const;

    [[nodiscard]] QVariant downloadUrlsForQml() const;
    [[nodiscard]] QString onlineGameUrlText() const { return onlineGameUrl.value_or(QString()); }
    [[nodiscard]] bool hasOnlineGameUrl() const { return onlineGameUrl.has_value(); }

    bool operator==(const Game &other) const = default;
};
