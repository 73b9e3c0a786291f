// What a manual scan passes over. Each hit is logged, and counted with the time that `timer` has measured so far.
#pragma once

#include "platform/WString.h"
#include "platform/abi/module/ScanData.h"
#include "platform/enumeration/EnumRecords.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {

/// Whether a whole scan item is excluded. Only an item that is a file is tried against the files and extensions.
[[nodiscard]] bool IsItemExcluded(const ScanOption& option, const ScanData& item, const WString& path,
                                  MetricsTimer& timer);

/// `folder` ends in a backslash, and may have the long-path prefix.
[[nodiscard]] bool IsFolderExcluded(const ScanOption& option, const WString& folder, MetricsTimer& timer);

/// Whether the name fails the item's wildcard pattern.
[[nodiscard]] bool MissesWildcard(const ScanData& item, const WCHAR* name, MetricsTimer& timer);

/// By its size, the file list or its extension. `path` has no long-path prefix.
[[nodiscard]] bool IsFileExcluded(const ScanOption& option, ScanFlags requested, const EnumFileRecord& file,
                                  WStringView path, MetricsTimer& timer);

/// By its attributes. A placeholder that is skipped leaves its mark in the item's status.
[[nodiscard]] bool IsSkippedByAttributes(const ParamStartScan& param, DWORD attributes, MetricsTimer& timer);

}  // namespace oxel
