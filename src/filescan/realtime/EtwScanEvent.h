// The trace event around the scan of one real-time file.
#pragma once

#include <KITETW.h>
#include <windows.h>

#include <cstdint>

#include "platform/abi/module/AccessEvent.h"

namespace oxel {

/// Starts when it is made, and is written on every way out of its scope.
class EtwScanEvent {
public:
    explicit EtwScanEvent(const RawEvent* access) : m_access(access) {
        if (LARGE_INTEGER now{}; KitEtwIsEnabled() && QueryPerformanceCounter(&now)) {
            m_startCounter = now.QuadPart;
        }
    }
    EtwScanEvent(const EtwScanEvent&) = delete;
    EtwScanEvent& operator=(const EtwScanEvent&) = delete;
    ~EtwScanEvent() { WriteEtwEvent(); }

private:
    static constexpr std::uint32_t SOURCE_ID = 300001;
    static constexpr std::uint32_t EVENT_ID = 30000111;

    void WriteEtwEvent() const {
        if (KitEtwIsEnabled()) {
            KitEtwWriteEvent(TEXT("Log extRealtimeScanFlow RealtimeKoraScanFile"), m_access, SOURCE_ID, EVENT_ID,
                             &m_startCounter, 0);
        }
    }

    const RawEvent* m_access;
    std::int64_t m_startCounter = 0;
};

}  // namespace oxel
