#include "downloaditem.h"

#include "preferencestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
void appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out.append("\\u00");
                out.append(QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0'));
            } else {
                out.append(c);
            }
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
    if (!std::isfinite(value)) {
        return "0.0";
    }
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
        text.append(".0");
    }
    return text;
}

// The parser keeps integers apart from reals: 3 reads as a qint64, 3.0 as a double.
std::optional<qint64> strictInteger(const QJsonValue &value)
{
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
    auto optional = [](const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null); };
    return QJsonObject{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"size"_s, size},
        {u"progress"_s, progress},
        {u"speed"_s, speed},
        {u"icon"_s, icon},
        {u"status"_s, static_cast<int>(status)},
        {u"completedTime"_s, completedTime ? QJsonValue(completedTime->toMSecsSinceEpoch()) : QJsonValue(QJsonValue::Null)},
        {u"filePath"_s, optional(filePath)},
        {u"downloadUrl"_s, optional(downloadUrl)},
        {u"fileName"_s, optional(fileName)},
    };
}

QByteArray DownloadItem::toJsonText() const
{
    QByteArray out;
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
    if (!requiredString(object, u"id"_s, item.id) || !requiredString(object, u"name"_s, item.name) || !requiredString(object, u"size"_s, item.size)
        || !requiredString(object, u"speed"_s, item.speed) || !requiredString(object, u"icon"_s, item.icon)) {
        return std::nullopt;
    }

    const QJsonValue progress = object.value(u"progress"_s);
    if (!progress.isDouble()) {
        return std::nullopt;
    }
    item.progress = progress.toDouble();

    const std::optional<qint64> status = strictInteger(object.value(u"status"_s));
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
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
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
        if (i > 0) {
            out.append(',');
        }
        out.append(items.at(i).toJsonText());
    }
    out.append(']');
    return out;
}

std::optional<QList<DownloadItem>> read(const QString &key)
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(key);
    if (stored.isMissing()) {
        return QList<DownloadItem>{};
    }
    if (!stored.has()) {
        return std::nullopt;
    }
    return parse(stored.value().toUtf8());
}

QList<DownloadItem> readOrEmpty(const QString &key)
{
    return read(key).value_or(QList<DownloadItem>{});
}

bool write(const QString &key, const QList<DownloadItem> &items)
{
    return PreferenceStore::instance()->setString(key, QString::fromUtf8(serialize(items)));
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
