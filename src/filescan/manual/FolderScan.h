// The manual scan of one item: a drive, a folder, a file or the autorun locations.
#pragma once

#include "filescan/road/FileScan.h"
#include "platform/WString.h"

namespace oxel {

/// Returns when every file has been scanned, or the scan has failed or been stopped (OXEL_MANUAL_SCAN_STOPPED).
/// Of the files' own statuses only the last one reaches the caller. `path` has the long-path form.
Status StartFolderScan(PluginInterfaceOrganizer* organizer, FileScanCallbacks& callbacks, ParamStartScan& param,
                       WString path);

}  // namespace oxel
