// Stands in for the platform's event-tracing library, which on Windows exports its two functions by ordinal.
#pragma once

#include <windows.h>

#include <cstdint>

extern "C" {

/// Ordinal 3.
BOOLEAN KitEtwIsEnabled() noexcept;

/// Ordinal 5: writes one event that began when the performance counter read `*startCounter`.
void KitEtwWriteEvent(const WCHAR* name, const void* request, std::uint32_t sourceId, std::uint32_t eventId,
                      const std::int64_t* startCounter, std::uint8_t flag) noexcept;
}
