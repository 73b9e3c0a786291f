// Opens a volume, and tells its kind and its file system.
#pragma once

#include <windows.h>

#include <cstdint>

#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {

using VolumeHandle = ScopedHandle;

/// Opens `\\.\X:` for reading. On failure the result tests false, and `error` (unless null) gets the reason.
[[nodiscard]] VolumeHandle OpenVolumeHandle(WCHAR driveLetter, DWORD* error = nullptr);

/// Closes the volume before its holder goes out of scope.
inline void CloseVolumeHandle(VolumeHandle& volume) {
    volume.Reset();
}

/// A drive that another user has mapped has no root directory for the service.
[[nodiscard]] constexpr bool IsRemoteDriveType(UINT type) {
    return type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR;
}

enum class FileSystemKind : std::uint32_t { Ntfs, Fat, Other };

/// Writes `kind` only on success.
bool GetFileSystemKind(WCHAR driveLetter, FileSystemKind& kind);

}  // namespace oxel
