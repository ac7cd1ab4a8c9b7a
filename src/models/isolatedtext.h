#pragma once

#include <QString>

namespace IsolatedText
{
// A name from the catalogue or the account, set inside a sentence: wrapped in a first-strong
// isolate so that a right-to-left name cannot reorder the Chinese words around it. Here rather
// than with the window's messages so that services can use it too.
[[nodiscard]] inline QString isolate(const QString &name)
{
    return QChar(0x2068) + name + QChar(0x2069);
}
}
