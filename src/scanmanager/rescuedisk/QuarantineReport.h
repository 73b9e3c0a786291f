// Reads what one rescue session found.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/WString.h"
#include "scanmanager/rescuedisk/PartitionMaps.h"

namespace oxel {

/// One detection, with its paths as Windows knows them.
struct RescueDiskEntry {
    WString sourcePath;
    WString backupPath;
    WString detectionName;
    WString result;
    WString majorType;
    bool systemClean = false;
    std::int64_t sessionTime = 0;  ///< Seconds since 1970.
};

/// Hands each complete entry to `report`; the others are logged and skipped. False when the file is no report at all.
bool ParseDetectionReport(const WString& reportPath, std::int64_t sessionTime, const PartitionMaps& partitions,
                          const std::function<void(RescueDiskEntry&)>& report);

}  // namespace oxel
