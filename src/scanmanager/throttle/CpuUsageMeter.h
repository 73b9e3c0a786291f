// Measures how busy the processors were between one sample and the next.
#pragma once

#include <cstdint>
#include <optional>

namespace oxel {

/// Totals since the system or the process started, in units of 100 ns.
struct CpuTimes {
    uint64_t system = 0;  ///< Kernel plus user time of all processors. Kernel time includes idle time.
    uint64_t idle = 0;
    uint64_t process = 0;  ///< Kernel plus user time of this process.
};

/// In percent of all processors.
struct CpuUsage {
    int32_t system = 0;
    int32_t own = 0;

    /// Never below 1.
    int32_t Others() const { return system > own ? system - own : 1; }
};

std::optional<CpuTimes> ReadCpuTimes();

class CpuUsageMeter {
public:
    /// The usage since the previous sample, or since the system started; none when no time has passed.
    std::optional<CpuUsage> Sample(const CpuTimes& now);

private:
    CpuTimes m_previous;
};

}  // namespace oxel
