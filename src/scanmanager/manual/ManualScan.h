// The road of one manual task, from its registration to its final report.
#pragma once

#include <memory>
#include <string>

#include "platform/abi/module/ScanRequest.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

class RescanCounts;
class ScanManager;
class TrackingTable;
struct ScanOption;

/// Lives on the requester's thread, which it blocks for the whole scan.
class ManualScan {
public:
    ManualScan(ScanManager& manager, TrackingTable& tracking, RescanCounts& rescanCounts,
               ParamScanManagerStartScan& request);
    ManualScan(const ManualScan&) = delete;
    ManualScan& operator=(const ManualScan&) = delete;
    ~ManualScan();

    Status Run();

private:
    void ReplaceContextId();
    void Register();
    void ChooseSmartSleepMode() const;
    ScanOption LoadScanOption() const;
    Status ScanItems(const Event& finalReportDelivered);
    void UpdateFileEstimate() const;
    void ReportStart() const;
    void ReportEnd(Status status, const Event& delivered) const;

    ScanManager& m_manager;
    TrackingTable& m_tracking;
    RescanCounts& m_rescanCounts;
    ParamScanManagerStartScan& m_request;
    TaskRecord& m_task;
    const std::string m_trackingId;
    const std::shared_ptr<ScanControl> m_control;
    bool m_isCounted = false;  ///< Whether this run is one of those that the tracking id counts.
    bool m_stopCameFirst = false;
};

}  // namespace oxel
