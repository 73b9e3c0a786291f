// The file scan's two uses of the right-click cache. Outside a right-click scan neither does anything.
#pragma once

#include <cstdint>

#include "platform/WString.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// `plainPath` has no long-path prefix.
[[nodiscard]] bool HitsRightClickCache(const ParamStartScan& param, WStringView plainPath);

/// For a file that was scanned whole and is clean. Only on fixed drives are the changes to a file sure to be seen.
void AddToRightClickCache(const ParamStartScan& param, WStringView path, std::uint64_t fileSize);

}  // namespace oxel
