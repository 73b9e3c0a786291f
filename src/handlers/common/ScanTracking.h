// A scan's tracking status, for handlers that also serve requests without one: real-time ones and offline rescans.
#pragma once

#include <cstdint>

#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

[[nodiscard]] inline std::uint16_t ProgressOf(const ScanControl& control) {
    return control.progress ? control.progress->Progress() : 0;
}

/// How far the progress may still rise during the item.
[[nodiscard]] inline std::uint16_t RemainingProgress(const ParamStartScan& param) {
    const int remaining = param.item->progressUpperBound - ProgressOf(*param.control);
    return static_cast<std::uint16_t>(remaining > 0 ? remaining : 0);
}

/// What the next object adds to a progress that rises by one for so many objects.
[[nodiscard]] inline std::uint16_t ProgressIncrementOf(const ScanControl& control, std::uint64_t objectsPerStep) {
    const std::uint64_t reported = control.progress ? control.progress->ObjectCount() : 0;
    return objectsPerStep == 0 || reported % objectsPerStep == 0 ? 1 : 0;
}

/// A stopped scan must not pass for a finished one, nor the engine's breaking off for a failure of its own.
inline Status UnlessStopped(const ScanControl& control, Status status) {
    const bool failed = Failed(status) && status != OXEL_KORA_BREAK_ERR;
    return !failed && control.IsManual() && control.IsStopped() ? OXEL_MANUAL_SCAN_STOPPED : status;
}

}  // namespace oxel
