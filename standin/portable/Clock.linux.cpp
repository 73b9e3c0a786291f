#include "standin/portable/Clock.h"

#include "standin/windows/core/Time.h"

std::chrono::nanoseconds oxel::portable::Uptime() {
    return standin::Uptime();
}
