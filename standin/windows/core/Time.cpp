/*
 * Implements the Windows time calls on two sources. The tick and performance counters read Uptime,
 * while the calendar calls read the host's system clock moved by ClockLead. A FILETIME counts from
 * 1601 and the host from 1970, so UNIX_EPOCH is added on the way into one and subtracted on the
 * way out.
 */
#include "standin/windows/core/Time.h"

#include <algorithm>

#include "standin/windows/core/Errors.h"

using namespace oxel::standin;
namespace chrono = std::chrono;

namespace {

constexpr int TM_BASE_YEAR = 1900;
constexpr WORD FIRST_FILETIME_YEAR = 1601;
constexpr WORD LAST_FILETIME_YEAR = 30827;
constexpr __time64_t END_OF_YEAR_3000 = 32'535'215'999;

chrono::nanoseconds SinceUnixEpoch() {
    return chrono::system_clock::now().time_since_epoch() + ClockLead();
}

}  // namespace

FILETIME oxel::standin::ToFileTime(const timespec& time) {
    // The second held back leaves room for the nanoseconds, which are added after the clamp and
    // could otherwise overflow the tick count.
    constexpr auto LATEST = chrono::floor<chrono::seconds>(FileTicks::max()) - UNIX_EPOCH - chrono::seconds(1);
    const auto seconds = std::clamp(chrono::seconds(time.tv_sec), -UNIX_EPOCH, LATEST);
    return ToFileTime(seconds + UNIX_EPOCH + chrono::floor<FileTicks>(chrono::nanoseconds(time.tv_nsec)));
}

timespec oxel::standin::ToTimespec(FILETIME time) {
    // A FILETIME with its top bit set reads as a negative count and is taken as the start of 1601.
    const FileTicks ticks = std::max(ToFileTicks(time), FileTicks::zero());
    const auto seconds = chrono::floor<chrono::seconds>(ticks);
    return {(seconds - UNIX_EPOCH).count(), chrono::nanoseconds(ticks - seconds).count()};
}

ULONGLONG GetTickCount64() {
    return static_cast<ULONGLONG>(chrono::floor<chrono::milliseconds>(Uptime()).count());
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count returns to zero after about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = Uptime().count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    // QueryPerformanceCounter hands out nanoseconds, so there are 1'000'000'000 counts to the
    // second.
    frequency->QuadPart = std::nano::den;
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    *time = ToFileTime(chrono::floor<FileTicks>(SinceUnixEpoch()) + UNIX_EPOCH);
}

void GetLocalTime(SYSTEMTIME* time) {
    // One reading supplies both the seconds and the milliseconds, so the fraction belongs to the
    // second that is broken down.
    const auto now = chrono::floor<chrono::milliseconds>(SinceUnixEpoch());
    const std::time_t seconds = chrono::floor<chrono::seconds>(now).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    *time = {
        .wYear = static_cast<WORD>(local.tm_year + TM_BASE_YEAR),
        .wMonth = static_cast<WORD>(local.tm_mon + 1),
        .wDayOfWeek = static_cast<WORD>(local.tm_wday),
        .wDay = static_cast<WORD>(local.tm_mday),
        .wHour = static_cast<WORD>(local.tm_hour),
        .wMinute = static_cast<WORD>(local.tm_min),
        .wSecond = static_cast<WORD>(local.tm_sec),
        .wMilliseconds = static_cast<WORD>(now.count() % std::milli::den),
    };
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    const SYSTEMTIME& time = *systemTime;
    const auto date = chrono::year(time.wYear) / time.wMonth / time.wDay;
    // The upper bounds are tested on the raw fields because chrono does not keep a month or day
    // above 255 intact. What is left for ok() is a zero and a day that the month lacks, such as 30
    // February.
    const bool validDate = time.wYear >= FIRST_FILETIME_YEAR && time.wYear <= LAST_FILETIME_YEAR && time.wMonth <= 12 &&
                           time.wDay <= 31 && date.ok();
    if (!validDate || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *fileTime = ToFileTime(UNIX_EPOCH + chrono::sys_days(date).time_since_epoch() + chrono::hours(time.wHour) +
                           chrono::minutes(time.wMinute) + chrono::seconds(time.wSecond) +
                           chrono::milliseconds(time.wMilliseconds));
    return TRUE;
}

__time64_t _time64(__time64_t* time) {
    const __time64_t now = chrono::floor<chrono::seconds>(SinceUnixEpoch()).count();
    if (time) {
        *time = now;
    }
    return now;
}

__time64_t _mktime64(std::tm* localTime) {
    const __time64_t time = std::mktime(localTime);
    // A time before 1970 or past the limit gives the same -1 as a failed conversion.
    return time >= 0 && time <= END_OF_YEAR_3000 ? time : -1;
}
