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

// Drops whole characters from the end of `text` until its UTF-8 form fits `bytes`.
QString fitUtf8(QString text, qsizetype bytes)
{
    while (!text.isEmpty() && text.toUtf8().size() > bytes) {
        text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return text;
}
}

namespace DownloadFileName
{
QString forGame(const QString &name, const QString &version, const QString &url)
{
    const QString lower = url.toLower();
    QString extension = u".exe"_s;
    for (const QString &candidate : {u".apk"_s, u".exe"_s, u".dmg"_s, u".ipa"_s, u".deb"_s}) {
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
    if (name.toUtf8().size() > MaxBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // An "extension" longer than a few characters is just part of a long name.
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        name = fitUtf8(name.left(name.size() - extension.size()), MaxBytes - extension.toUtf8().size()) + extension;
    }

    for (qsizetype i = name.size() - 1; i >= 0 && (name.at(i) == u'.' || name.at(i) == u' '); --i) {
        name[i] = u'_';
    }
    static const QRegularExpression device(u"^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"_s, QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch()) {
        name.prepend(u'_');
    }
    return name;
}
}
