#include "standin/windows/core/HandleTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "standin/windows/Handles.h"
#include "standin/windows/core/Errors.h"

namespace oxel::standin {
namespace {

// As on Windows, a handle is a multiple of four that fits 31 bits: generation, slot index, two zero bits.
constexpr unsigned INDEX_SHIFT = 2;
constexpr unsigned GENERATION_SHIFT = 18;
constexpr std::uint32_t SLOT_COUNT = 1U << (GENERATION_SHIFT - INDEX_SHIFT);
constexpr std::uint32_t LAST_GENERATION = (1U << (31 - GENERATION_SHIFT)) - 1;
constexpr std::uint32_t SLOTS_BETWEEN_THREADS = 16;
constexpr std::size_t CACHE_LINE = 64;

/// Each slot has its own lock and cache line, so threads that work on different handles never meet.
struct alignas(CACHE_LINE) Slot {
    std::mutex mutex;
    std::shared_ptr<KernelObject> object;
    std::uint32_t generation = 0;
    std::atomic<bool> claimed = false;
};

/// Never destroyed: static destructors and abandoned threads still use their handles while the process exits.
union Table {
    constexpr Table() : slots() {}
    ~Table() {}  // NOLINT(modernize-use-equals-default): a defaulted one would be deleted
    std::array<Slot, SLOT_COUNT> slots;
};
constinit Table g_table;

HANDLE MakeHandle(std::uint32_t index, std::uint32_t generation) {
    return reinterpret_cast<HANDLE>(std::uintptr_t{generation << GENERATION_SHIFT | index << INDEX_SHIFT});
}

std::uint32_t IndexOf(HANDLE handle) {
    return (reinterpret_cast<std::uintptr_t>(handle) >> INDEX_SHIFT) % SLOT_COUNT;
}

/// Where this thread starts to look for a free slot: the one that it claimed last.
std::uint32_t& SearchStart() {
    static std::atomic<std::uint32_t> nextStart = 0;
    thread_local std::uint32_t start = nextStart.fetch_add(SLOTS_BETWEEN_THREADS, std::memory_order_relaxed);
    return start;
}

std::shared_ptr<KernelObject> TakeObject(HANDLE handle) {
    const std::uint32_t index = IndexOf(handle);
    Slot& slot = g_table.slots[index];
    const std::scoped_lock lock(slot.mutex);
    if (!slot.object || handle != MakeHandle(index, slot.generation)) {
        return nullptr;
    }
    slot.claimed = false;
    return std::exchange(slot.object, nullptr);
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::uint32_t& start = SearchStart();
    for (std::uint32_t step = 0; step < SLOT_COUNT; ++step) {
        const std::uint32_t index = (start + step) % SLOT_COUNT;
        Slot& slot = g_table.slots[index];
        if (slot.claimed.load(std::memory_order_relaxed) || slot.claimed.exchange(true)) {
            continue;
        }
        start = index;
        const std::scoped_lock lock(slot.mutex);
        slot.object = std::move(object);
        slot.generation = slot.generation % LAST_GENERATION + 1;
        return MakeHandle(index, slot.generation);
    }
    return Fail<HANDLE>(ERROR_TOO_MANY_OPEN_FILES);
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle) {
    const std::uint32_t index = IndexOf(handle);
    Slot& slot = g_table.slots[index];
    const std::scoped_lock lock(slot.mutex);
    return handle == MakeHandle(index, slot.generation) ? slot.object : nullptr;
}

bool RemoveHandle(HANDLE handle) {
    const DWORD lastError = GetLastError();
    const bool wasOpen = TakeObject(handle) != nullptr;  // The object dies here, outside the slot's lock.
    SetLastError(wasOpen ? lastError : ERROR_INVALID_HANDLE);
    return wasOpen;
}

std::size_t OpenHandleCount() {
    return static_cast<std::size_t>(
        std::ranges::count_if(g_table.slots, [](const Slot& slot) { return slot.claimed.load(); }));
}

}  // namespace oxel::standin

BOOL CloseHandle(HANDLE object) {
    return oxel::standin::RemoveHandle(object);
}
