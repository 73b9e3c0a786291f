// The options of one scan context, and where they are kept: the real-time context's in one process-wide record, those
// of every other context in a cache.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/Status.h"
#include "scanmanager/filters/Exclusions.h"
#include "scanmanager/settings/Setting.h"

namespace oxel {

struct ScanOption {
    static constexpr int32_t NO_FILE_SIZE_LIMIT = 0x7FFFFFFF;
    static constexpr uint32_t REALTIME_FILE_MAPPING_SIZE = 0x300000;
    static constexpr uint32_t MANUAL_FILE_MAPPING_SIZE = 0xA00000;

    bool scanAlternateDataStreams = true;  ///< OXEL_CFG_SCMGR_FLAG_12810004.
    bool scanBootSectorAtShutdown = false;
    bool scanNetworkDrive = true;
    bool scanNetworkDriveOnExecute = false;           ///< Counts only while `scanNetworkDrive` is off.
    DWORD skipAttributes = FILE_ATTRIBUTE_DIRECTORY;  ///< An object with any of these attributes is not scanned.
    int32_t maxFileScanSize = NO_FILE_SIZE_LIMIT;     ///< In bytes.
    bool bConfigFileMappingSize = false;
    uint32_t ui32FileMappingSize = REALTIME_FILE_MAPPING_SIZE;
    uint32_t ui32OpenEncryptedFileLfaType = 0;

    /// Files and folders are each configured in two lists. A change may carry only one, so both are remembered.
    std::vector<WString> configuredFiles;
    std::vector<WString> configuredFiles2;
    std::vector<WString> configuredFolders;
    std::vector<WString> configuredFolders2;

    Exclusions exclusions;
    std::vector<WString> snaregateFolders;
};

/// `g_cRealtimeScanOption`, with `g_mtxScanOption` held shared while the view lives.
SharedView<ScanOption> ReadRealtimeScanOption();

/// Runs `change` on a copy of the real-time option and swaps the copy in. Readers wait only for the swap, and see the
/// option as it was before or after, never a mix.
void UpdateRealtimeScanOption(const std::function<void(ScanOption&)>& change);

/// Copies a context's cached option; `OXEL_ERR_NOT_FOUND` when the context has none yet.
Status GetScanOptionFromCtx(std::string_view contextId, ScanOption& option);
void CacheScanOption(std::string_view contextId, const ScanOption& option);

/// Puts the real-time option back to its defaults and empties the cache, as a freshly loaded module has them. Call it
/// only while no thread of the module runs.
void ResetScanOptions();

}  // namespace oxel
