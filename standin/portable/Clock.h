// The time since the machine started, on either system. For the stand-ins.
#pragma once

#include <chrono>

namespace oxel::portable {

/// On Linux it follows the Windows stand-in's clock, which tests may steer.
std::chrono::nanoseconds Uptime();

}  // namespace oxel::portable
