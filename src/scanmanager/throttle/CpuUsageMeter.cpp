/*
 * Turns Windows' running processor totals into percentages. ReadCpuTimes takes a snapshot, and
 * Sample compares it with the one kept from its last successful call.
 */
#include "scanmanager/throttle/CpuUsageMeter.h"

#include <windows.h>

#include "platform/Log.h"

namespace oxel {
namespace {

uint64_t Ticks(const FILETIME& time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

int32_t Percent(uint64_t part, uint64_t whole) {
    return static_cast<int32_t>((part * 100 + 50) / whole);
}

}  // namespace

std::optional<CpuTimes> ReadCpuTimes() {
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) {
        LOG_TRACE << "GetCPU_Usage: Exec error, cannot get system time data";
        return std::nullopt;
    }
    FILETIME creation{}, exit{}, ownKernel{}, ownUser{};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &ownKernel, &ownUser)) {
        return std::nullopt;
    }
    return CpuTimes{Ticks(kernel) + Ticks(user), Ticks(idle), Ticks(ownKernel) + Ticks(ownUser)};
}

std::optional<CpuUsage> CpuUsageMeter::Sample(const CpuTimes& now) {
    // Also keeps both divisors below from being zero.
    if (now.system == 0 || now.system == m_previous.system) {
        return std::nullopt;
    }
    const uint64_t elapsed = now.system - m_previous.system;
    CpuUsage usage;
    // Kernel time contains idle time, so idle is subtracted: 1000 ticks elapsed with 750 idle give
    // 25 percent.
    usage.system = Percent(elapsed - (now.idle - m_previous.idle), elapsed);
    // With no earlier process total, the share is taken over the whole time since start. If the
    // total has not grown, own stays 0.
    if (m_previous.process == 0) {
        usage.own = Percent(now.process, now.system);
    } else if (now.process > m_previous.process && now.system > m_previous.system) {
        usage.own = Percent(now.process - m_previous.process, elapsed);
    }
    m_previous = now;
    return usage;
}

}  // namespace oxel
