#include "handlers/common/RemoteDrive.h"

#include "platform/Log.h"

namespace oxel {

// GetDriveTypeW knows only the roots of volumes: for any other folder Windows answers DRIVE_NO_ROOT_DIR, which counts
// as remote, so every local file would be read as its requester.
UINT DriveTypeOfFile(WStringView path) {
    const WString file(path);
    WCHAR volume[MAX_PATH] = {};
    if (GetVolumePathNameW(file.c_str(), volume, MAX_PATH)) {
        return GetDriveTypeW(volume);
    }
    const std::size_t backslash = path.rfind(TEXT('\\'));
    return GetDriveTypeW(WString(backslash != WStringView::npos ? path.substr(0, backslash + 1) : path).c_str());
}

RemoteFileImpersonation::RemoteFileImpersonation(const WCHAR* path, DWORD threadId, DWORD processId)
    : ScopedImpersonation("Fail to call RevertToSelfIfNeed asResult: ", LOG_MODULE_MANUAL_SCAN) {
    if (path == nullptr) {
        return;
    }
    if (const UINT type = DriveTypeOfFile(path); IsRemoteDriveType(type)) {
        Begin(threadId, processId);
        LOG_AS(LOG_MODULE_MANUAL_SCAN, LogLevel::Trace)
            << "Try to impersonate with process id = " << processId << " and thread id = " << threadId
            << " since GetDriveType = " << type;
    }
}

}  // namespace oxel
