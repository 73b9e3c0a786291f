// Tells the platform, the log and the scan's progress what a scan found.
#pragma once

#include <string_view>

#include "callbacks/EngineCall.h"

namespace oxel {

/// Gives the real-time flow the verdict on the scanned file while the scan goes on. Members are not reported.
Status NotifyRealtimeScanFlow(const EngineCall& call, Status verdict);

/// Reports a file that a real-time scan found clean, when anybody listens for that. Members are not reported.
Status SendCleanFileReport(const EngineCall& call);

/// Without an event processor the event is lost.
void PostFileCleanedEvent(const EngineCall& call);

/// The two log lines of a detection, with the levels of `record`.
void LogDetection(std::string_view headline, const WCHAR* path, const WCHAR* name, const KoraScanParameter& record);

/// Whether the detections of a manual task are counted in its progress.
[[nodiscard]] bool CountsDetections(const TaskRecord& task);
void CountDetection(const ScanControl& control);

}  // namespace oxel
