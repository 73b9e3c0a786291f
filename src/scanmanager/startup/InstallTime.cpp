#include "scanmanager/startup/InstallTime.h"

#include <windows.h>

#include "platform/Log.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel {
namespace {

std::uint64_t GetFolderCreationTime(const WString& path) {
    const ScopedHandle folder(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) {
        const DWORD error = GetLastError();
        LOG_ERROR << "failed to open Folder, last error = " << error;
        return 0;
    }
    FILETIME created{};
    std::int64_t seconds = 0;
    const bool known =
        GetFileTime(folder.Get(), &created, nullptr, nullptr) && FileTimeToTimeTChecked(created, seconds);
    return known ? seconds : 0;
}

std::uint64_t GetInstallFolderTime() {
    WString folder;
    GetFullEnvVarString(TEXT("%oxel_install_path%"), folder, true);
    return GetFolderCreationTime(folder);
}

}  // namespace

std::uint64_t LoadInstallTime() {
    std::uint64_t installTime = 0;
    if (RegKey key; key.Open(HKEY_LOCAL_MACHINE, OXEL_REGISTRY_PATH, KEY_READ) != ERROR_SUCCESS ||
                    key.QueryQWORDValue(installTime, TEXT("InstallTime")) != ERROR_SUCCESS) {
        installTime = 0;
    }
    if (installTime == 0) {
        LOG_TRACE << " InstallTime in Registry is 0. Use folder creation time instead.";
        installTime = GetInstallFolderTime();
    }
    LOG_TRACE << " InstallTime = " << installTime;
    return installTime;
}

}  // namespace oxel
