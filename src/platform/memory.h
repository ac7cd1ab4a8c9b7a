#pragma once

namespace Platform
{
// Hands back to the system the memory the allocator keeps for reuse but no longer holds
// anything in: what a parsed catalogue or a closed screen freed stays with the process
// otherwise (glibc keeps the freed pages of its heaps; Windows' heap keeps some committed).
// It walks the allocator's free lists: call it when the program comes to rest, never per frame.
void releaseFreeMemory();
}
