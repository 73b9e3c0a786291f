// The scan of a file that the requester hands over already open.
#pragma once

#include "filescan/road/FileScan.h"

namespace oxel {

/// Scans the item's handle, as the requester when that is known, and again after each clean, at most
/// OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT times. Gives the status of the last scan.
Status ScanByHandle(FileScan& scan, const RawEvent& access);

}  // namespace oxel
