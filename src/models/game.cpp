/*
 * Reads catalogue records from JSON into Game values, writes them back, and derives what the
 * screens show. fromJson fetches each value, with lookup where a snake_case key may stand in, and
 * hands it to a reader for its type; a false answer drops the record. listFromJson then gives up
 * the whole list, while readableFromJson leaves out just that record. orderedFields is the single
 * field table behind both toJson and toJsonText. The action button, the download test and the
 * platform URL all rest on getPlatformDownloadUrl, so they agree on what can be downloaded.
 */
#include "game.h"

#include "gamecategory.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
// Each reader answers false when the value makes the whole record unreadable.

bool isAbsent(const QJsonValue &value)
{
    // QJsonObject::value gives undefined for a missing key, so a missing key and an explicit null
    // are treated alike throughout.
    return value.isNull() || value.isUndefined();
}

QJsonValue lookup(const QJsonObject &json, QLatin1StringView key, QLatin1StringView alt = {})
{
    QJsonValue value = json.value(key);
    // The second key counts only when the first is missing or null. An empty or wrongly typed
    // value under the first key still wins, so "imageUrl": "" hides a filled "image_url".
    if (isAbsent(value) && !alt.isEmpty()) {
        value = json.value(alt);
    }
    return value;
}

bool readText(const QJsonValue &value, QString &out)
{
    // Success without touching out: the default from the Game declaration stays, such as "active"
    // for status.
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

bool readBool(const QJsonValue &value, bool &out)
{
    if (isAbsent(value)) {
        return true;
    }
    // Only true and false pass; 0, 1 or "true" make the record unreadable.
    if (!value.isBool()) {
        return false;
    }
    out = value.toBool();
    return true;
}

// A JSON integer: a whole number that fits in 64 bits (the parser keeps such numbers exact).
bool readInteger(const QJsonValue &value, qint64 &out)
{
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isDouble()) {
        return false;
    }
    // isDouble is true for every JSON number, so the CBOR form is used to tell integers apart.
    // 12.5 is refused, and a large id such as 9007199254740993 is kept exactly, where a double
    // would round it.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (!number.isInteger()) {
        return false;
    }
    out = number.toInteger();
    return true;
}

bool readNumber(const QJsonValue &value, double &out)
{
    if (isAbsent(value)) {
        return true;
    }
    if (!value.isDouble()) {
        return false;
    }
    out = value.toDouble();
    return true;
}

// ISO 8601's basic format ("20240307", "20240307T101500Z", "20240307T1015+0800"), which Qt's
// ISO reader does not accept although services send it. Invalid when the text is no such date.
QDateTime parseCompactIsoDate(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, and 8 the zone. Time,
    // seconds, fraction and zone are each optional. The pattern is static, so it is built once.
    static const QRegularExpression pattern(uR"(^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(?:(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is cut or padded to three digits: "5" becomes "500", half a second, and
    // "123456" becomes 123 ms. Without the padding "5" would mean 5 ms.
    const int ms = match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt();
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    // The pattern checks digits, not ranges: "20241301" matches but month 13 is refused here.
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    const QString zone = match.captured(8);
    // Without a zone the time is taken as local time.
    if (zone.isEmpty()) {
        return QDateTime(date, time);
    }
    if (zone == u"Z"_s) {
        return QDateTime(date, time, Qt::UTC);
    }
    // With the colon removed, "+08:00" and "+0800" read the same. "+08" has only three characters,
    // so its minutes are 0.
    const QString digits = QString(zone).remove(u':');
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    if (hours > 23 || minutes > 59) {
        return {};
    }
    // Seconds east of UTC: "+0530" gives 5 * 3600 + 30 * 60 = 19800, and "-0330" gives -12600.
    const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool readDate(const QJsonValue &value, QDateTime &out, const QDateTime &now)
{
    if (isAbsent(value)) {
        // The caller passes the time in, so that all missing dates of a record are equal.
        out = now;
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    const QString text = value.toString();
    out = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The compact form is tried only after Qt's reader fails. Empty text fails both and makes the
    // record unreadable, unlike null, which takes the current time.
    if (!out.isValid()) {
        out = parseCompactIsoDate(text);
    }
    return out.isValid();
}

// A list of texts given as an array, or as the JSON text of one. An array element that is not
// text is unreadable; text that does not hold an array of texts only gives an empty list.
bool readTextList(const QJsonValue &value, QStringList &out)
{
    const auto fromArray = [&out](const QJsonArray &array) {
        // Collected aside and moved to out at the end, so a bad element leaves out as it was.
        QStringList list;
        list.reserve(array.size());
        for (const QJsonValue element : array) {
            if (!element.isString()) {
                return false;
            }
            list.append(element.toString());
        }
        out = std::move(list);
        return true;
    };
    if (value.isArray()) {
        return fromArray(value.toArray());
    }
    if (value.isString()) {
        // Handles a list sent as text: the string ["a","b"] is parsed again and gives two entries.
        const QJsonDocument decoded = QJsonDocument::fromJson(value.toString().toUtf8());
        if (decoded.isArray() && !fromArray(decoded.array())) {
            out.clear();
        }
    }
    // Other kinds, such as null or a number, also end here: the list stays empty and the record
    // remains readable.
    return true;
}

bool textMap(const QJsonObject &object, QMap<QString, QString> &out)
{
    // Built aside, so out changes only when every value was text.
    QMap<QString, QString> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString()) {
            return false;
        }
        map.insert(it.key(), it.value().toString());
    }
    out = std::move(map);
    return true;
}

// The per-platform map, given as an object or as the JSON text of one. A value that is not text
// is unreadable in an object and only gives none in text.
bool readUrlMap(const QJsonValue &value, std::optional<QMap<QString, QString>> &out)
{
    if (value.isObject()) {
        QMap<QString, QString> map;
        if (!textMap(value.toObject(), map)) {
            return false;
        }
        out = std::move(map);
        return true;
    }
    if (value.isString()) {
        const QJsonDocument decoded = QJsonDocument::fromJson(value.toString().toUtf8());
        QMap<QString, QString> map;
        // Text that is not an object of texts leaves out unset, as if the record had no map. An
        // empty object does set it, to an empty map.
        if (decoded.isObject() && textMap(decoded.object(), map)) {
            out = std::move(map);
        }
    }
    return true;
}

QJsonValue dateJson(const QDateTime &date)
{
    // An invalid date is written as null, which fromJson reads back as the moment of reading.
    return date.isValid() ? QJsonValue(date.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}
}

std::optional<Game> Game::fromJson(const QJsonObject &json)
{
    Game game;
    // Missing dates take the moment of reading, the same moment for all three.
    const QJsonValue released = lookup(json, "releaseDate"_L1, "release_date"_L1);
    const QJsonValue created = lookup(json, "createdAt"_L1, "created_at"_L1);
    const QJsonValue updated = lookup(json, "updatedAt"_L1, "updated_at"_L1);
    QDateTime now;
    // The clock is read only when some date needs it, and once, before the readers run.
    if (isAbsent(released) || isAbsent(created) || isAbsent(updated)) {
        now = QDateTime::currentDateTime();
    }

    // The chain stops at the first reader that answers false; the partly filled game is then
    // discarded.
    const bool ok = readInteger(json.value("id"_L1), game.id) //
        && readText(json.value("name"_L1), game.name) //
        && readText(json.value("description"_L1), game.description) //
        && readText(json.value("category"_L1), game.category) //
        && readText(lookup(json, "imageUrl"_L1, "image_url"_L1), game.imageUrl) //
        && readText(lookup(json, "iconUrl"_L1, "icon_url"_L1), game.iconUrl) //
        && readTextList(json.value("screenshots"_L1), game.screenshots) //
        && readNumber(json.value("rating"_L1), game.rating) //
        && readInteger(json.value("downloads"_L1), game.downloads) //
        && readText(json.value("size"_L1), game.size) //
        && readText(json.value("version"_L1), game.version) //
        && readText(json.value("developer"_L1), game.developer) //
        && readDate(released, game.releaseDate, now) //
        && readBool(lookup(json, "isFeatured"_L1, "is_featured"_L1), game.isFeatured) //
        && readTextList(json.value("tags"_L1), game.tags) //
        && readText(lookup(json, "packageName"_L1, "package_name"_L1), game.packageName) //
        && readText(lookup(json, "downloadUrl"_L1, "download_url"_L1), game.downloadUrl) //
        && readUrlMap(json.value("downloadUrls"_L1), game.downloadUrls) //
        && readText(json.value("status"_L1), game.status) //
        && readDate(created, game.createdAt, now) //
        && readDate(updated, game.updatedAt, now) //
        && readBool(lookup(json, "isOnlineGame"_L1, "is_online_game"_L1), game.isOnlineGame);
    if (!ok) {
        return std::nullopt;
    }
    // Handled apart from readText because absence matters here: null leaves the optional unset,
    // while "" sets it to empty text, and hasOnlineGameUrl reports the difference.
    const QJsonValue online = lookup(json, "onlineGameUrl"_L1, "online_game_url"_L1);
    if (!isAbsent(online)) {
        if (!online.isString()) {
            return std::nullopt;
        }
        game.onlineGameUrl = online.toString();
    }
    return game;
}

std::optional<QList<Game>> Game::listFromJson(const QJsonArray &array)
{
    QList<Game> games;
    games.reserve(array.size());
    for (const QJsonValue element : array) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        std::optional<Game> game = fromJson(element.toObject());
        if (!game) {
            return std::nullopt;
        }
        games.append(std::move(*game));
    }
    return games;
}

QList<Game> Game::readableFromJson(const QJsonArray &array, QList<qsizetype> *skipped)
{
    QList<Game> games;
    games.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        // Elements that are not objects, null included, are skipped the same way as objects that
        // fromJson refuses.
        std::optional<Game> game = element.isObject() ? fromJson(element.toObject()) : std::nullopt;
        if (game) {
            games.append(std::move(*game));
        } else if (skipped) {
            // The index is the position in the source array, not in the result: with element 1 of
            // three unreadable, two games come back and 1 is appended. The list is not cleared
            // first, so earlier contents stay.
            skipped->append(i);
        }
    }
    return games;
}

Game::Action Game::action() const
{
    // Tested first, so an online game is offered to play even when it also has a Windows download.
    if (isOnlineGame) {
        return Action::Play;
    }
    return hasPlatformDownloadUrl() ? Action::Download : Action::Unsupported;
}

QString Game::formatRating(double rating)
{
    if (!std::isfinite(rating)) {
        // Infinity has no useful digits, so it shows as the nearer end of the scale, and NaN as
        // zero. Finite ratings are not limited here: 7 gives "7.0".
        return std::isnan(rating) ? u"0.0"_s : (rating > 0 ? u"5.0"_s : u"0.0"_s);
    }
    QString text = QString::number(rating, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += u".0"_s;
    }
    return text;
}

double Game::starFraction(double rating)
{
    // Must come before the clamp, whose comparisons are all false for NaN and would let it
    // through.
    if (std::isnan(rating)) {
        return 0.0;
    }
    // 4.5 gives 0.9; 7 is held at 5 and gives 1.
    return std::clamp(rating, 0.0, 5.0) / 5.0;
}

namespace
{
QList<std::pair<QLatin1StringView, QJsonValue>> orderedFields(const Game &game)
{
    // Stays null when there is no map; an empty map is written as {} instead, so the two read back
    // differently.
    QJsonValue urls(QJsonValue::Null);
    if (game.downloadUrls) {
        QJsonObject map;
        for (auto it = game.downloadUrls->cbegin(); it != game.downloadUrls->cend(); ++it) {
            map.insert(it.key(), it.value());
        }
        urls = map;
    }
    // The order here is the order of toJsonText. The keys are the ones fromJson looks up first, so
    // a written record can be read again; a new field has to be added in both places.
    return {
        { "id"_L1, game.id },
        { "name"_L1, game.name },
        { "description"_L1, game.description },
        { "category"_L1, game.category },
        { "imageUrl"_L1, game.imageUrl },
        { "iconUrl"_L1, game.iconUrl },
        { "screenshots"_L1, QJsonArray::fromStringList(game.screenshots) },
        { "rating"_L1, game.rating },
        { "downloads"_L1, game.downloads },
        { "size"_L1, game.size },
        { "version"_L1, game.version },
        { "developer"_L1, game.developer },
        { "releaseDate"_L1, dateJson(game.releaseDate) },
        { "isFeatured"_L1, game.isFeatured },
        { "tags"_L1, QJsonArray::fromStringList(game.tags) },
        { "packageName"_L1, game.packageName },
        { "downloadUrl"_L1, game.downloadUrl },
        { "downloadUrls"_L1, urls },
        { "status"_L1, game.status },
        { "createdAt"_L1, dateJson(game.createdAt) },
        { "updatedAt"_L1, dateJson(game.updatedAt) },
        { "isOnlineGame"_L1, game.isOnlineGame },
        { "onlineGameUrl"_L1, game.onlineGameUrl ? QJsonValue(*game.onlineGameUrl) : QJsonValue(QJsonValue::Null) },
    };
}
}

QJsonObject Game::toJson() const
{
    QJsonObject json;
    for (const auto &[key, value] : orderedFields(*this)) {
        json.insert(key, value);
    }
    return json;
}

QByteArray Game::toJsonText() const
{
    QByteArray text = "{";
    bool first = true;
    for (const auto &[key, value] : orderedFields(*this)) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += '"';
        // The keys are plain ASCII literals from orderedFields, so they need no escaping.
        text += QByteArray(key.data(), key.size());
        text += "\":";
        // QJsonDocument writes only arrays and objects: write the value as a one-element array
        // and keep what is between the brackets.
        const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        // For a rating of 4.5 the wrapped text is "[4.5]", five bytes, and the three from position
        // 1 are kept.
        text += wrapped.mid(1, wrapped.size() - 2);
    }
    text += '}';
    return text;
}

std::optional<QString> Game::getPlatformDownloadUrl() const
{
    if (!downloadUrls || downloadUrls->isEmpty()) {
        return downloadUrl.isEmpty() ? std::nullopt : std::optional<QString>(downloadUrl);
    }
    // There is no fallback to downloadUrl once the map has entries: a map with only "android"
    // gives nothing, and action() then answers Unsupported unless the game is an online one.
    const auto it = downloadUrls->constFind(u"windows"_s);
    return it == downloadUrls->cend() ? std::nullopt : std::optional<QString>(*it);
}

bool Game::hasPlatformDownloadUrl() const
{
    const std::optional<QString> url = getPlatformDownloadUrl();
    // Both tests are needed, since a "windows" entry may be present but empty.
    return url && !url->isEmpty();
}

QStringList Game::supportedPlatforms() const
{
    QStringList platforms;
    if (downloadUrls) {
        const auto has = [this](const QString &key) {
            // value() gives empty text for a missing key, so missing and empty entries count the
            // same. It is called only inside the check that the map exists.
            return !downloadUrls->value(key).isEmpty();
        };
        if (has(u"android"_s)) {
            platforms.append(u"Android"_s);
        }
        if (has(u"ios"_s)) {
            platforms.append(u"iOS"_s);
        }
        if (has(u"windows"_s)) {
            platforms.append(u"Windows"_s);
        }
        // Two keys share one label, so macOS is listed once even when both builds exist.
        if (has(u"macApple"_s) || has(u"macIntel"_s)) {
            platforms.append(u"macOS"_s);
        }
        if (has(u"linux"_s)) {
            platforms.append(u"Linux"_s);
        }
    }
    // Reached without a map, and also when none of the known keys has a URL; the general
    // downloadUrl then decides the label.
    if (platforms.isEmpty()) {
        platforms.append(downloadUrl.isEmpty() ? u"暂无可用平台"_s : u"通用平台"_s);
    }
    return platforms;
}

QString Game::cardLabel() const
{
    return GameCategory::cardLabel(category);
}

QString Game::spokenText(const QString &text, qsizetype maxLength)
{
    QString clean;
    clean.reserve(qMin(text.size(), maxLength + 1));
    bool pendingSpace = false;
    for (const QChar c : text) {
        // Tested before the control characters, because a line break or tab is both: dropping it
        // as a control character would join "a\nb" into "ab".
        if (c.isSpace()) {
            // A space is only noted here and written before the next kept character. Leading and
            // trailing white space therefore never gets in, and " a \n b " becomes "a b".
            pendingSpace = !clean.isEmpty();
            continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_NotAssigned) {
            continue;
        }
        if (pendingSpace) {
            clean.append(u' ');
            pendingSpace = false;
        }
        clean.append(c);
        // Going past the limit is enough to know that the text must be cut, so the rest of a long
        // text is not walked.
        if (clean.size() > maxLength) {
            break;
        }
    }
    if (clean.size() > maxLength) {
        // Never end on half of a surrogate pair.
        qsizetype cut = maxLength - 1;
        if (cut > 0 && clean.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        // With the default limit of 40, at most 39 characters are kept and the ellipsis makes 40.
        // Trimming drops a space that the cut left at the end.
        clean = clean.left(cut).trimmed() + u'…';
    }
    return clean;
}

QString Game::spokenName() const
{
    const QString spoken = spokenText(name);
    // Empty also when the name held nothing but white space or control characters, so the control
    // always has something to be called.
    return spoken.isEmpty() ? u"未命名游戏"_s : spoken;
}

QString Game::detailLabel() const
{
    return GameCategory::detailLabel(category);
}

QVariant Game::downloadUrlsForQml() const
{
    if (!downloadUrls) {
        // Reaches QML as null, where an empty map would be an object without keys.
        return QVariant::fromValue(nullptr);
    }
    QVariantMap map;
    for (auto it = downloadUrls->cbegin(); it != downloadUrls->cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}
