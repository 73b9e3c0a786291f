// What a test or the host may ask of the metrics stand-in.
#pragma once

#include <kitMetrics.h>

#include <map>
#include <string>

namespace oxel::standin {

/// Off until it is switched on.
void EnableMetrics(bool enabled) noexcept;

/// The sums of what has been handed to the library, by name.
[[nodiscard]] std::map<std::string, QVPerformanceCounter> AccumulatedMetrics();

/// Switches tuning off and forgets the sums.
void ResetMetrics();

}  // namespace oxel::standin
