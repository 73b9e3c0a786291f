// What a manual scan finds out about its target's drive before it walks it.
#pragma once

#include <optional>

#include "filescan/Requester.h"
#include "platform/WString.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

struct DrivePreparation {
    std::optional<Requester> walker;  ///< As whom the drive is walked, when not as the service.
    bool sortsByCluster = false;      ///< A multi-thread scan reads the files in their order on the disk.
};

/// Also marks an item that lies on a network drive, and gives the parameter the Office service's ids when the target
/// lies on the App-V drive. An item may ask to go without the preparation.
[[nodiscard]] DrivePreparation PrepareDrive(ParamStartScan& param, const WString& path);

/// The thread and process that asked for the scan, when its task names both.
[[nodiscard]] std::optional<Requester> CallerOf(const TaskRecord& task);

/// Whether the target can be opened at all.
[[nodiscard]] bool IsValidPath(const ParamStartScan& param, const WString& path);

}  // namespace oxel
