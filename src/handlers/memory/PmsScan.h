// One process-memory scan, from the engine's call to the action: what the real-time and the manual form share.
#pragma once

#include <windows.h>

#include <string_view>

#include "callbacks/KoraCallbackData.h"
#include "callbacks/record/DetectionRecord.h"
#include "platform/abi/detection/MemoryScan.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// How a scan is logged and counted.
struct PmsMode {
    std::string_view operation;
    bool logsLevels = false;
    Metric success{};
    Metric failure{};
    Metric detection{};  ///< On top of `success`.
};

/// Timed from its construction. Its records point at each other, so it stays where it was made.
class PmsScan {
public:
    PmsScan(ParamStartScan& param, const PmsMode& mode);

    /// Has the item's process scanned in the parameter's engine context.
    Status Run(DWORD threadId);

    /// Logs and counts what the engine found, and names the image as the place where it was.
    void NoteDetection(WString imagePath);

    /// Unless the scan failed, logs its record and sends the action that it may call for. Gives the scan's status.
    Status Conclude();

    [[nodiscard]] KoraScanParameter& Record() { return m_record; }

private:
    void TraceRecord() const;
    void SendAction();

    ParamStartScan& m_param;
    const PmsMode& m_mode;
    MetricsTimer m_timer;
    WString m_imagePath;  ///< The record points at it until the action has been sent.
    DetectionRecord m_record;
    PmsResultBlock m_result;
    KoraCallbackData m_data;
    Status m_status = OXEL_ERR_FAIL;
};

}  // namespace oxel
