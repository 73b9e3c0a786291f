/*
 * Chains a thread's cleanups in a list whose head sits in a fiber-local slot; the system hands
 * that head to RunCleanups as the thread ends.
 */
#include "standin/portable/ThreadExit.h"

#include <windows.h>

#include <memory>
#include <tuple>

namespace oxel::portable {
namespace {

/// A thread's cleanups, latest first, held in its fiber-local slot.
struct Entry {
    ThreadCleanup cleanup;
    void* value;
    Entry* next;
};

void WINAPI RunCleanups(void* data) {
    // The next pointer is read before reset deletes the present entry.
    for (std::unique_ptr<Entry> entry(static_cast<Entry*>(data)); entry != nullptr; entry.reset(entry->next)) {
        entry->cleanup(entry->value);
    }
}

DWORD Slot() {
    static const DWORD slot = FlsAlloc(RunCleanups);
    return slot;
}

}  // namespace

bool AtThreadExit(ThreadCleanup cleanup, void* value) {
    const DWORD slot = Slot();
    if (slot == FLS_OUT_OF_INDEXES) {
        return false;
    }
    auto entry = std::make_unique<Entry>(Entry{cleanup, value, static_cast<Entry*>(FlsGetValue(slot))});
    if (!FlsSetValue(slot, entry.get())) {
        return false;
    }
    // The slot owns the entry from here. Until then the unique_ptr does, so a failed set frees it
    // and keeps the old list.
    std::ignore = entry.release();
    return true;
}

}  // namespace oxel::portable
