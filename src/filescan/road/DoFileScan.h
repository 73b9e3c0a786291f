// The road of every file that is scanned by its path: the engine's scan, and all that follows from the verdict.
#pragma once

#include "filescan/road/FileScan.h"

namespace oxel {

class CDenyItem;

struct ScanRoad {
    bool inSnaregateFolder = false;
    bool realtime = false;
    /// Takes the paths of a blocked access; only blocking real-time scans have it.
    CDenyItem* denyCollector = nullptr;
};

/// Scans the file and hands each detection to the action manager. A file that the engine has cleaned is scanned again,
/// at most OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT times. Gives the status of the last scan.
Status DoFileScan(FileScan& scan, const ScanRoad& road);

}  // namespace oxel
