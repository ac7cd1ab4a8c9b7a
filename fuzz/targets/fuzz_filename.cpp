// The download file-name rule: whatever name a catalogue record or a caller hands over, the
// name DownloadFileName::sanitize gives must denote one file directly inside the downloads
// folder on Windows and here, and fit the file system's limit with room for the temporary name.
//
// Input: the first byte picks how the rest is read: as UTF-8, as raw UTF-16 (which can hold
// lone surrogates), or as "name\nversion\nurl" for the name a game card builds.
#include "downloadfilename.h"
#include "fuzzcheck.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
bool isForbidden(QChar c)
{
    return u"/\\:*?\"<>|"_s.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

void checkSafe(const QString &input)
{
    const QString name = DownloadFileName::sanitize(input);
    const QByteArray shown = input.toUtf8() + " -> " + name.toUtf8();
    fuzzCheck(!name.isEmpty(), "the name is never empty", shown);
    fuzzCheck(name != u"."_s && name != u".."_s, "the name is never . or ..", shown);
    fuzzCheck(std::none_of(name.cbegin(), name.cend(), isForbidden), "no separator, reserved or control character", shown);
    fuzzCheck(name.toUtf8().size() <= DownloadFileName::MaxBytes, "at most MaxBytes of UTF-8", shown);
    fuzzCheck(!name.endsWith(u'.') && !name.endsWith(u' '), "no trailing dot or space", shown);
    static const QRegularExpression device(u"^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"_s, QRegularExpression::CaseInsensitiveOption);
    fuzzCheck(!device.match(name).hasMatch(), "no device name", shown);
    // A surrogate pair is never cut in two by the shortening.
    if (!input.isEmpty() && input.isValidUtf16()) {
        fuzzCheck(name.isValidUtf16(), "valid UTF-16 stays valid", shown);
    }
    fuzzCheck(DownloadFileName::sanitize(name) == name, "a safe name is left as it is", shown);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray rest = fuzzInput(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        checkSafe(QString::fromUtf8(rest));
        break;
    case 1:
        checkSafe(QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2));
        break;
    default: {
        const QList<QByteArray> parts = rest.split('\n');
        const QString name = QString::fromUtf8(parts.value(0));
        const QString version = QString::fromUtf8(parts.value(1));
        const QString url = QString::fromUtf8(parts.value(2));
        checkSafe(DownloadFileName::forGame(name, version, url));
        break;
    }
    }
    return 0;
}
