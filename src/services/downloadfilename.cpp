#include "downloadfilename.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{
bool isForbidden(QChar c)
{
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    }
}

// The longest start of `text` whose UTF-8 form fits `bytes`, never splitting a surrogate pair.
// One pass: a name of megabytes from a hostile catalogue must not stall the window.
QString fitUtf8(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = QStringView(text).mid(end, units).toUtf8().size();
        if (used + size > bytes) {
            break;
        }
        used += size;
        end += units;
    }
    return text.left(end);
}

// Windows drops trailing dots and spaces, which would turn "a." into another file's name.
void replaceTrailingDotsAndSpaces(QString &name)
{
    for (qsizetype i = name.size() - 1; i >= 0 && (name.at(i) == u'.' || name.at(i) == u' '); --i) {
        name[i] = u'_';
    }
}
}

namespace DownloadFileName
{
QString forGame(const QString &name, const QString &version, const QString &url)
{
    const QString lower = url.toLower();
    QString extension = u".exe"_s;
    for (const QString &candidate : { u".apk"_s, u".exe"_s, u".dmg"_s, u".ipa"_s, u".deb"_s }) {
        if (lower.contains(candidate)) {
            extension = candidate;
            break;
        }
    }
    QString base = name;
    base.replace(u' ', u'_');
    return base + u'_' + version + extension;
}

QString sanitize(const QString &fileName)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        name.append(isForbidden(c) ? u'_' : c);
    }

    if (name.isEmpty() || name == u"."_s || name == u".."_s) {
        return u"_"_s;
    }
    replaceTrailingDotsAndSpaces(name);
    static const QRegularExpression device(u"^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"_s, QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch()) {
        name.prepend(u'_');
    }
    // Shortened last, so that the "_" before a device name is inside the limit too. The
    // shortened name keeps at least its first 150 bytes, so it cannot turn into a device name.
    if (name.toUtf8().size() > MaxBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // An "extension" longer than a few characters is just part of a long name.
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        name = fitUtf8(name.left(name.size() - extension.size()), MaxBytes - extension.toUtf8().size()) + extension;
        replaceTrailingDotsAndSpaces(name);
    }
    return name;
}
}
