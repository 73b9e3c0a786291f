#include "handlers/common/RemoteDrive.h"

#include "platform/Log.h"

namespace oxel {

UINT DriveTypeOfFile(WStringView path) {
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
