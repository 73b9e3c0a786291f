// The stand-in's clock, and the two ways to count time. For the stand-in's own sources.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <ratio>

#include <windows.h>

namespace oxel::standin {

/// The unit of a FILETIME.
using FileTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// From 1601, where a FILETIME starts, to 1970.
inline constexpr std::chrono::seconds UNIX_EPOCH{11'644'473'600};

/// The time since the machine started, as `Clock.h` steers it.
std::chrono::nanoseconds Uptime();

/// How far that steering has put the clock ahead of the real one.
std::chrono::nanoseconds ClockLead();

constexpr FILETIME ToFileTime(FileTicks ticks) {
    const auto count = static_cast<std::uint64_t>(ticks.count());
    return {static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}

constexpr FileTicks ToFileTicks(FILETIME time) {
    return FileTicks(static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime));
}

/// Whoever owns a file can give it any time, so one that a FILETIME cannot hold becomes the nearest that it can.
FILETIME ToFileTime(const timespec& time);

timespec ToTimespec(FILETIME time);

}  // namespace oxel::standin
