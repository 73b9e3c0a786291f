// A scan's tracking status, for handlers that also serve requests without one: real-time ones and offline rescans.
#pragma once

#include <cstdint>

#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

inline void CountDetection(const ScanControl& control) {
    if (control.progress) {
        control.progress->AddDetections();
    }
}

[[nodiscard]] inline std::uint16_t ProgressOf(const ScanControl& control) {
    return control.progress ? control.progress->Progress() : 0;
}

/// How far the progress may still rise during the item.
[[nodiscard]] inline std::uint16_t RemainingProgress(const ParamStartScan& param) {
    const int remaining = param.item->progressUpperBound - ProgressOf(*param.control);
    return static_cast<std::uint16_t>(remaining > 0 ? remaining : 0);
}

/// For an engine that may answer a stopped scan with a success, which must not pass for a finished one.
inline Status UnlessStopped(const ScanControl& control, Status status) {
    return Succeeded(status) && control.IsManual() && control.IsStopped() ? OXEL_MANUAL_SCAN_STOPPED : status;
}

}  // namespace oxel
