// Reads one drive's change journal for the programs that were written at about the time at which a detection landed.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <span>
#include <unordered_set>

#include "handlers/census/SnakeCensusScan.h"
#include "scanmanager/queues/CobraQueue.h"
#include "utility/kitCommon/volume/Volume.h"

namespace oxel {

/// What is the same for all drives of a Cobra scan.
struct CobraDefined {
    PluginInterfaceOrganizer* organizer;
    SnakeCensusScan& census;
    std::span<const CobraQueueItem> detections;  ///< By landing time.
    std::uint32_t windowSeconds;                 ///< On either side of a landing time, both ends included.
};

class CobraDriveScan {
public:
    CobraDriveScan(const CobraDefined& scan, WCHAR driveLetter)
        : m_scan(scan), m_driveLetter(driveLetter), m_ahead(scan.detections) {}

    /// Fails, and logs it, when the journal was not read as far as it matters: also after a stop.
    Status Run();

private:
    /// False ends the reading.
    bool OnUsnRecord(const USN_RECORD& record);
    bool ScanCandidate(std::uint64_t frn, const CobraQueueItem& detection);

    const CobraDefined& m_scan;
    const WCHAR m_driveLetter;
    VolumeHandle m_volume;
    std::span<const CobraQueueItem> m_ahead;        ///< The detections whose windows the journal has not yet passed.
    std::unordered_set<std::uint64_t> m_processed;  ///< The reference numbers of the files that need no second look.
};

}  // namespace oxel
