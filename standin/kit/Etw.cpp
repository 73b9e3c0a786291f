#include "standin/kit/Etw.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_enabled = false;
std::mutex g_mutex;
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
