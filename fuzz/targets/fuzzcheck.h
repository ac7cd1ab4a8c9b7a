#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: printed, then the process aborts, which libFuzzer
// records as a finding with the input that caused it.
inline void fuzzCheck(bool condition, const char *promise, const QByteArray &detail = {})
{
    if (condition) {
        return;
    }
    // Control bytes escaped, so that the detail shows whole even when it holds a NUL.
    QByteArray shown;
    for (const char c : detail.left(4000)) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            shown += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        } else {
            shown += c;
        }
    }
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n%s\n", promise, shown.constData());
    std::abort();
}

inline QByteArray fuzzInput(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}
