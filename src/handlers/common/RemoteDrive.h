// Drives that the service's own account may be unable to reach.
#pragma once

#include <windows.h>

#include "platform/ScopedImpersonation.h"
#include "platform/WString.h"

namespace oxel {

/// A drive that another user has mapped has no root directory for the service.
[[nodiscard]] constexpr bool IsRemoteDriveType(UINT type) {
    return type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR;
}

/// The drive type of the file's folder; of the whole path when it names no folder.
[[nodiscard]] UINT DriveTypeOfFile(WStringView path);

/// Acts as the given thread or process for as long as it lives, if the file lies on such a drive.
class RemoteFileImpersonation : public ScopedImpersonation {
public:
    /// A null path impersonates nobody.
    RemoteFileImpersonation(const WCHAR* path, DWORD threadId, DWORD processId);
};

}  // namespace oxel
