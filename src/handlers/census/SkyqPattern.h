// Finds the file of the cloud-assisted pattern among the engine's modules.
#pragma once

#include <optional>

#include "platform/WString.h"

namespace oxel {

/// The folder in which it should lie when it is not there; nothing when that folder cannot be listed.
[[nodiscard]] std::optional<WString> FindSkyqOthPattern();

}  // namespace oxel
