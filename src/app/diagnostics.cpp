/*
 * Writes each diagnostic text to standard output as UTF-8 and, between startCapture() and
 * stopCapture(), also appends it to one in-process list that tests read.
 */
#include "diagnostics.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "lumora.app")

namespace
{
bool s_capturing = false;
QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}
}

namespace Diagnostics
{
void line(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (s_capturing) {
        capturedLines().append(text);
    }
}

void startCapture()
{
    capturedLines().clear();
    s_capturing = true;
}

QStringList stopCapture()
{
    s_capturing = false;
    // Hands the lines over and leaves the list empty for captured().
    return std::exchange(capturedLines(), {});
}

QStringList captured()
{
    return capturedLines();
}
}
