// Converts Windows' times to counts since 1970.
#pragma once

#include <windows.h>

#include <cstdint>

namespace oxel {

/// Takes the time as local time; -1 when it cannot be represented.
[[nodiscard]] std::int64_t SystemTimeToTimeT(const SYSTEMTIME& time);

// A time before 1970 is logged, gives false and leaves the output as it was.
bool FileTimeToMilliseconds(const FILETIME& time, std::uint64_t& milliseconds);
bool FileTimeToTimeTChecked(const FILETIME& time, std::int64_t& seconds);

}  // namespace oxel
