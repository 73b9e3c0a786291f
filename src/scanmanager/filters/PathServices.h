// Conversions between the forms in which paths reach the scan manager and the forms in which they are matched.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/WString.h"

namespace oxel {

/// The lower-cased pieces of a list separated by ";". Two double quotes stand for "no extension".
std::set<WString> SplitExtensionList(WStringView list);

enum class PathForm : uint32_t { Long = 0, Short = 1 };

/// Appends the path's long or short form. Fails, with a log line, for a path that does not exist.
bool ConvertScanPath(const WString& path, std::vector<WString>& forms, PathForm form);

/// A view of the path without a leading `\\?\`. A long UNC path keeps its "UNC".
WStringView RemoveLongPathPrefix(WStringView path);

/// Whether the path begins with `\Device\HarddiskVolume`.
bool IsVolumeDevicePath(WStringView path);

/// Turns `\Device\HarddiskVolume3\a` into `\\?\Volume{...}\a`, and leaves any other path as it is. The volumes are
/// listed once, for the first device path.
void ConvertDevicePathToVolumePath(WString& path);

}  // namespace oxel
