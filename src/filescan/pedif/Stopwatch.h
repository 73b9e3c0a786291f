// Times the steps of a PeDif comparison for the log.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/Log.h"

namespace oxel {

class Stopwatch {
public:
    void Restart() { m_start = GetTickCount(); }

    /// Logs the time since the start, and starts again.
    void Lap(std::string_view label) {
        LOG_DETAIL << label << GetTickCount() - m_start << " ms";
        Restart();
    }

private:
    DWORD m_start = GetTickCount();
};

}  // namespace oxel
