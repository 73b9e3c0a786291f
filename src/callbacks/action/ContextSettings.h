// The settings of a scan's own context that the callbacks ask the configuration service for, detection by detection.
#pragma once

#include <cstdint>
#include <optional>

#include "callbacks/EngineCall.h"

namespace oxel {

/// Nothing, and a log line, when the setting cannot be read.
[[nodiscard]] std::optional<std::int32_t> QueryConfigInt32(const EngineCall& call, std::uint32_t key);
[[nodiscard]] std::optional<bool> QueryConfigBool(const EngineCall& call, std::uint32_t key);

}  // namespace oxel
