// The Cobra scan: a threat seldom lands alone, so the programs that were written around the time of each queued
// detection are judged by their census.
#pragma once

#include <span>

#include "scanmanager/queues/CobraQueue.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class CobraScanHandler final : public ScanHandler {
public:
    explicit CobraScanHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::Cobra, organizer) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    /// Serves manual scans only. OXEL_ERR_NOT_FOUND when no detection is queued. A drive that fails does not end the
    /// scan; the last such failure is the result.
    Status StartScan(ParamStartScan& param) override;

    Status CobraManualScan(const ParamStartScan& param) const;
    Status DoCobra(const ParamStartScan& param, std::span<const CobraQueueItem> detections) const;
};

}  // namespace oxel
