// Drives that the service's own account may be unable to reach.
#pragma once

#include <windows.h>

#include "platform/ScopedImpersonation.h"
#include "platform/WString.h"
#include "utility/kitCommon/volume/Volume.h"

namespace oxel {

/// The drive type of the volume that holds the file. Where Windows names none, that of the file's folder, or of the
/// whole path when it names no folder.
[[nodiscard]] UINT DriveTypeOfFile(WStringView path);

/// Acts as the given thread or process for as long as it lives, if the file lies on a remote drive.
class RemoteFileImpersonation : public ScopedImpersonation {
public:
    /// A null path impersonates nobody.
    RemoteFileImpersonation(const WCHAR* path, DWORD threadId, DWORD processId);
};

}  // namespace oxel
