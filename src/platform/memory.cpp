#include "memory.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <malloc.h>
#include <qt_windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

void Platform::releaseFreeMemory()
{
#ifdef Q_OS_WIN
    // The C runtime allocates from the process heap; compacting it decommits the free blocks
    // it can. The working set itself is left alone: emptying it would only push the pages the
    // program still uses out to the page file and fault them back in.
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
#elif defined(__GLIBC__)
    // Every arena, the render thread's included, and the whole free pages inside them, not
    // only the free top of the main heap: most of a freed document lies in the middle.
    malloc_trim(0);
#endif
    // Other C libraries (musl) give freed pages back on their own.
}
