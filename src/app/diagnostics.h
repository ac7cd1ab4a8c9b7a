#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace Diagnostics
{
// Writes one console line on standard output, flushed at once so that a line written just
// before a crash is not lost. Callers never pass the sign-in token or the account record.
void line(const QString &text);

// Lines are also kept in memory while a test captures them, so a test can assert the exact
// diagnostic text without redirecting the process's standard output.
void startCapture();
QStringList stopCapture();
[[nodiscard]] QStringList captured();
}
