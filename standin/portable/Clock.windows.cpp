#include "standin/portable/Clock.h"

#include <windows.h>

std::chrono::nanoseconds oxel::portable::Uptime() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);  // fixed at boot, so it needs no caching to be right
    const auto ticks = counter.QuadPart;
    const auto perSecond = frequency.QuadPart;
    return std::chrono::seconds(ticks / perSecond) +
           std::chrono::nanoseconds((ticks % perSecond) * 1'000'000'000 / perSecond);
}
