#include "standin/kit/Etw.h"

#include <atomic>
#include <mutex>

#include "standin/portable/SharedMutex.h"

namespace {

std::atomic<bool> g_enabled = false;
// Not a std::mutex: on Windows the runtime gives one an event the first time that a thread waits for it and keeps it
// while the mutex lives, and this one lives with the process, so a test that counts its handles found one more
// whenever two of its threads happened to meet here.
oxel::portable::SharedMutex g_mutex;
std::vector<oxel::standin::TraceEvent> g_events;

}  // namespace

namespace oxel::standin {

void EnableTracing(bool enabled) {
    const std::lock_guard lock(g_mutex);
    g_events.clear();
    g_enabled = enabled;
}

std::vector<TraceEvent> TracedEvents() {
    const std::lock_guard lock(g_mutex);
    return g_events;
}

}  // namespace oxel::standin

BOOLEAN KitEtwIsEnabled() noexcept {
    return g_enabled;
}

void KitEtwWriteEvent(const WCHAR* name, const void* request, std::uint32_t sourceId, std::uint32_t eventId,
                      const std::int64_t* startCounter, std::uint8_t flag) noexcept {
    const std::lock_guard lock(g_mutex);
    g_events.push_back({name, request, sourceId, eventId, *startCounter, flag});
}
