/*
 * Looks up and stores files in the cache of the right-click scan, keyed by the path without its
 * long-path prefix. The lookup expects the prefix to be gone already, while the store removes it
 * itself; the two forms must agree for a stored file to be found.
 */
#include "filescan/road/RightClickCache.h"

#include <windows.h>

#include <tuple>

#include "platform/Log.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/rightclick/RClkScanCacheImp.h"

namespace oxel {
namespace {

std::uint64_t Now() {
    return static_cast<std::uint64_t>(_time64(nullptr));
}

UINT DriveTypeOf(WStringView plainPath) {
    constexpr std::size_t ROOT_LENGTH = 3;  // "C:\"
    const WString root(plainPath.substr(0, ROOT_LENGTH));
    return root.size() == ROOT_LENGTH && root.ends_with(TEXT(":\\")) ? GetDriveTypeW(root.c_str()) : DRIVE_UNKNOWN;
}

}  // namespace

bool HitsRightClickCache(const ParamStartScan& param, WStringView plainPath) {
    bool found = false;
    if (param.rightClickMode != 0 && param.rightClickCache != nullptr) {
        std::ignore = param.rightClickCache->IsFileInScanCache(plainPath, Now(), found);
    }
    if (found) {
        LOG_TRACE << "[RCLKSCAN] Hit right-click scan cache. wstrReformatFilePath = " << plainPath;
    }
    return found;
}

void AddToRightClickCache(const ParamStartScan& param, WStringView path, std::uint64_t fileSize) {
    if (param.rightClickMode == 0 || param.rightClickCache == nullptr) {
        return;
    }
    const WStringView plainPath = RemoveLongPathPrefix(path);
    if (const UINT driveType = DriveTypeOf(plainPath); driveType != DRIVE_FIXED) {
        LOG_WARNING << "[RCLKSCAN] GetDriveTypeW() = " << driveType << ", file = " << plainPath;
        return;
    }
    std::ignore = param.rightClickCache->AddToScanCache({WString(plainPath), fileSize, Now()});
}

}  // namespace oxel
