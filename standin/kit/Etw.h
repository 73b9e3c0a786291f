// What a test may ask of the event-tracing stand-in.
#pragma once

#include <KITETW.h>

#include <vector>

#include "platform/WString.h"

namespace oxel::standin {

struct TraceEvent {
    WString name;
    const void* request = nullptr;
    std::uint32_t sourceId = 0;
    std::uint32_t eventId = 0;
    std::int64_t startCounter = 0;
    std::uint8_t flag = 0;
};

/// Off until it is switched on. Either way the events so far are forgotten.
void EnableTracing(bool enabled);

[[nodiscard]] std::vector<TraceEvent> TracedEvents();

}  // namespace oxel::standin
