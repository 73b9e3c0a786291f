/*
 * Converts Windows time structures to counts since 1970. Both FILETIME functions share
 * TicksSince1970, which rejects earlier times, and differ only in the unit they divide down to.
 */
#include "utility/kitCommon/FileTime.h"

#include <ctime>
#include <optional>

#include "platform/Log.h"

namespace oxel {
namespace {

constexpr std::uint64_t TICKS_PER_MILLISECOND = 10'000;
constexpr std::uint64_t TICKS_PER_SECOND = 10'000'000;
// FILETIME counts 100 ns ticks from 1601; this is the distance to 1970.
constexpr std::uint64_t TICKS_BEFORE_1970 = 11'644'473'600 * TICKS_PER_SECOND;

std::optional<std::uint64_t> TicksSince1970(const FILETIME& time) {
    const std::uint64_t ticks = std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    // The subtraction is unsigned, so an earlier time would wrap to a huge count without this
    // test.
    return ticks >= TICKS_BEFORE_1970 ? std::optional(ticks - TICKS_BEFORE_1970) : std::nullopt;
}

}  // namespace

std::int64_t SystemTimeToTimeT(const SYSTEMTIME& time) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    local.tm_year = time.wYear - 1900;
    local.tm_mon = time.wMonth - 1;
    local.tm_mday = time.wDay;
    local.tm_hour = time.wHour;
    local.tm_min = time.wMinute;
    local.tm_sec = time.wSecond;
    local.tm_isdst = -1;  // The C library decides.
    return _mktime64(&local);
}

bool FileTimeToMilliseconds(const FILETIME& time, std::uint64_t& milliseconds) {
    const std::optional<std::uint64_t> ticks = TicksSince1970(time);
    if (!ticks) {
        LOG_ERROR << "Convert filetime to milliseconds failed.";
        return false;
    }
    // Division drops the remainder: 25,000 ticks give 2 ms.
    milliseconds = *ticks / TICKS_PER_MILLISECOND;
    return true;
}

bool FileTimeToTimeTChecked(const FILETIME& time, std::int64_t& seconds) {
    const std::optional<std::uint64_t> ticks = TicksSince1970(time);
    if (!ticks) {
        LOG_ERROR << "Convert filetime to timet failed.";
        return false;
    }
    seconds = static_cast<std::int64_t>(*ticks / TICKS_PER_SECOND);
    return true;
}

}  // namespace oxel
