#include "scanmanager/CommandGate.h"

#include <windows.h>

namespace oxel {

// Counted before the flag is read: whoever closes the gate is either seen here, or sees this command.
CommandGate::Pass::Pass(CommandGate& gate) : m_inFlight(gate.LaneOfThisThread()) {
    ++m_inFlight;
    m_admitted = gate.m_running;
}

void CommandGate::WaitUntilIdle() const {
    constexpr DWORD POLL_INTERVAL_MS = 10;
    for (const Lane& lane : m_lanes) {
        while (lane.inFlight != 0) {
            Sleep(POLL_INTERVAL_MS);
        }
    }
}

}  // namespace oxel
