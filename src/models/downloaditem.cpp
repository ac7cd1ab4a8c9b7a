/*
 * Converts download entries to and from the JSON text of the stored lists. Writing runs from
 * serialize through toJsonText into the small append helpers, which build the bytes by hand so
 * that field order and odd text survive. Reading runs from parse through QJsonDocument to
 * fromJson, which checks every field before the entry is accepted. One bad field refuses its
 * entry, and one refused entry refuses the whole list. The keys written in toJsonText and looked
 * up in fromJson must stay the same.
 */
#include "downloaditem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
void appendHexEscape(QByteArray &out, char16_t unit)
{
    out.append("\\u");
    out.append(QByteArray::number(unit, 16).rightJustified(4, '0'));
}

// A JSON string that reads back as exactly the same UTF-16 text. Written per UTF-16 unit
// rather than through toUtf8(), which would turn half a surrogate pair (possible in any text
// that came from JSON) into "?" and change the entry each time the list is written.
void appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // In these cases continue moves on to the next character of the loop; only the default
        // case reaches the tests below the switch.
        switch (c) {
        case u'"':
            out.append("\\\"");
            continue;
        case u'\\':
            out.append("\\\\");
            continue;
        case u'\b':
            out.append("\\b");
            continue;
        case u'\f':
            out.append("\\f");
            continue;
        case u'\n':
            out.append("\\n");
            continue;
        case u'\r':
            out.append("\\r");
            continue;
        case u'\t':
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendHexEscape(out, c);
        } else if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Both halves must be encoded together, as one code point: D83D DE00 becomes the four
            // bytes F0 9F 98 80. The extra step of i then passes over the low half, which would
            // otherwise be written again as an escape.
            out.append(QStringView(text).mid(i, 2).toUtf8());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // Half a pair has no UTF-8 form; the escape keeps it.
            appendHexEscape(out, c);
        } else {
            out.append(QStringView(text).mid(i, 1).toUtf8());
        }
    }
    out.append('"');
}

void appendOptionalString(QByteArray &out, const std::optional<QString> &text)
{
    if (text) {
        appendString(out, *text);
    } else {
        out.append("null");
    }
}

// A real number stays recognisably real ("1.0", not "1"), in its shortest exact form.
QByteArray realText(double value)
{
    // JSON has no form for infinity or NaN, and writing one would make the whole list unreadable,
    // so they are stored as zero.
    if (!std::isfinite(value)) {
        return "0.0";
    }
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // 1 comes out as "1" and gets ".0"; 0.25 already has a point, and 1e+20 has an exponent, after
    // which ".0" would not be valid JSON.
    if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
        text.append(".0");
    }
    return text;
}

// The parser keeps integers apart from reals: 3 reads as a qint64, 3.0 as a double.
std::optional<qint64> strictInteger(const QJsonValue &value)
{
    // The variant keeps the type the value was stored with, so 3.5 arrives as a double and "3" as
    // a string, and both are refused instead of being converted.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        return v.toLongLong();
    }
    return std::nullopt;
}

// Missing or null gives null; a value of another type is a failed read.
bool optionalString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

bool requiredString(const QJsonObject &object, const QString &key, QString &out)
{
    // A missing key gives an undefined value, which is not a string either, so missing, null and
    // wrongly typed all fail here. Empty text is accepted.
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}
}

QJsonObject DownloadItem::toJson() const
{
    auto optional = [](const std::optional<QString> &text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject {
        { u"id"_s, id },
        { u"name"_s, name },
        { u"size"_s, size },
        { u"progress"_s, progress },
        { u"speed"_s, speed },
        { u"icon"_s, icon },
        { u"status"_s, static_cast<int>(status) },
        { u"completedTime"_s, completedTime ? QJsonValue(completedTime->toMSecsSinceEpoch()) : QJsonValue(QJsonValue::Null) },
        { u"filePath"_s, optional(filePath) },
        { u"downloadUrl"_s, optional(downloadUrl) },
        { u"fileName"_s, optional(fileName) },
    };
}

QByteArray DownloadItem::toJsonText() const
{
    QByteArray out;
    // Only a starting size that saves reallocations; longer entries grow the array as usual.
    out.reserve(256);
    out.append("{\"id\":");
    appendString(out, id);
    out.append(",\"name\":");
    appendString(out, name);
    out.append(",\"size\":");
    appendString(out, size);
    out.append(",\"progress\":");
    out.append(realText(progress));
    out.append(",\"speed\":");
    appendString(out, speed);
    out.append(",\"icon\":");
    appendString(out, icon);
    out.append(",\"status\":");
    out.append(QByteArray::number(static_cast<int>(status)));
    out.append(",\"completedTime\":");
    // Stored as milliseconds since the epoch in UTC, so the text does not depend on the time zone
    // of the machine that wrote it.
    out.append(completedTime ? QByteArray::number(completedTime->toMSecsSinceEpoch()) : QByteArray("null"));
    out.append(",\"filePath\":");
    appendOptionalString(out, filePath);
    out.append(",\"downloadUrl\":");
    appendOptionalString(out, downloadUrl);
    out.append(",\"fileName\":");
    appendOptionalString(out, fileName);
    out.append('}');
    return out;
}

std::optional<DownloadItem> DownloadItem::fromJson(const QJsonObject &object)
{
    DownloadItem item;
    // A failure part way leaves item half filled, but it is local and is dropped with the return.
    if (!requiredString(object, u"id"_s, item.id) || !requiredString(object, u"name"_s, item.name) || !requiredString(object, u"size"_s, item.size)
        || !requiredString(object, u"speed"_s, item.speed) || !requiredString(object, u"icon"_s, item.icon)) {
        return std::nullopt;
    }

    const QJsonValue progress = object.value(u"progress"_s);
    // True for any JSON number, whole or not. The range of progress is not checked here.
    if (!progress.isDouble()) {
        return std::nullopt;
    }
    item.progress = progress.toDouble();

    const std::optional<qint64> status = strictInteger(object.value(u"status"_s));
    // The cast below would take any number, so the range is checked first: 3 becomes Cancelled, 4
    // is refused. A new DownloadStatus value needs this limit raised, or stored entries using it
    // make the list fail to load.
    if (!status || *status < 0 || *status > 3) {
        return std::nullopt;
    }
    item.status = static_cast<DownloadStatus>(*status);

    const QJsonValue completed = object.value(u"completedTime"_s);
    if (!completed.isUndefined() && !completed.isNull()) {
        const std::optional<qint64> ms = strictInteger(completed);
        if (!ms) {
            return std::nullopt;
        }
        // The stored instant is unchanged; only its representation becomes local time, for
        // display.
        item.completedTime = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    }

    if (!optionalString(object, u"filePath"_s, item.filePath) || !optionalString(object, u"downloadUrl"_s, item.downloadUrl)
        || !optionalString(object, u"fileName"_s, item.fileName)) {
        return std::nullopt;
    }
    return item;
}

namespace DownloadLists
{
std::optional<QList<DownloadItem>> parse(const QByteArray &text)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Empty text is a parse error and gives nothing, while "[]" gives an empty list, so a caller
    // can tell unreadable from empty.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = doc.array();
    QList<DownloadItem> items;
    items.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        std::optional<DownloadItem> item = DownloadItem::fromJson(element.toObject());
        if (!item) {
            return std::nullopt;
        }
        items.append(std::move(*item));
    }
    return items;
}

QByteArray serialize(const QList<DownloadItem> &items)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The comma goes before every entry but the first, so an empty list comes out as "[]" and
        // there is no trailing comma, which parse would refuse.
        if (i > 0) {
            out.append(',');
        }
        out.append(items.at(i).toJsonText());
    }
    out.append(']');
    return out;
}

qsizetype indexOf(const QList<DownloadItem> &items, const QString &id)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == id) {
            return i;
        }
    }
    return -1;
}
}
