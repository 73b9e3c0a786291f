#include "support/LiveHeap.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace oxel::test {
namespace {

/// Each heap is locked while it is walked, so that no other thread changes it meanwhile.
std::size_t BusyBytesOf(HANDLE heap) {
    if (!HeapLock(heap)) {
        throw std::runtime_error("HeapLock failed");
    }
    std::size_t busy = 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        busy += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? entry.cbData : 0;
    }
    const DWORD ended = GetLastError();
    HeapUnlock(heap);
    if (ended != ERROR_NO_MORE_ITEMS) {
        throw std::runtime_error("HeapWalk failed");
    }
    return busy;
}

}  // namespace

// The C runtime's allocations and the system's own all lie in the process's heaps.
std::size_t LiveHeapBytes() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
    // A heap made between the calls makes the list longer than the room for it.
    for (DWORD count = 0; (count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data())) != heaps.size();) {
        heaps.resize(count);
    }
    std::size_t busy = 0;
    for (const HANDLE heap : heaps) {
        busy += BusyBytesOf(heap);
    }
    return busy;
}

}  // namespace oxel::test
