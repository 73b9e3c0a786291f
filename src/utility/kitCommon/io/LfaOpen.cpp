#include "utility/kitCommon/io/LfaOpen.h"

#include <atomic>
#include <tuple>

#include "platform/Log.h"
#include "platform/SdkNames.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel {
namespace {

template <typename Table, typename... Arguments>
HANDLE OpenThrough(const Table* table, bool& openedWithLock, const WCHAR* path, Arguments... arguments) {
    openedWithLock = false;
    if (table == nullptr || table->pfCreateFileW == nullptr || table->pfOpenLockFileW == nullptr) {
        return CreateFileW(path, arguments...);
    }
    HANDLE file = table->pfCreateFileW(path, arguments...);
    const DWORD error = GetLastError();
    if (IsValidHandle(file) || error != ERROR_CANNOT_BREAK_OPLOCK || !ReadRetryOpenLockFileIfErrorCannotBreakOplock()) {
        SetLastError(error);
        return file;
    }
    file = table->pfOpenLockFileW(path, arguments...);
    openedWithLock = IsValidHandle(file);
    if (!openedWithLock) {
        LOG_ERROR << "CreateFileWOplock failed. err=" << error
                  << " Retry by OpenLockFileW failed. err=" << GetLastError() << " File=" << path;
    }
    return file;
}

template <typename Table>
bool CloseThrough(const Table* table, bool openedWithLock, HANDLE handle) {
    if (!IsValidHandle(handle)) {
        return true;
    }
    if (table == nullptr || table->pfCloseHandle == nullptr || table->pfCloseLockFile == nullptr) {
        return CloseHandle(handle) != FALSE;
    }
    return (openedWithLock ? table->pfCloseLockFile : table->pfCloseHandle)(handle) != FALSE;
}

std::atomic<bool> g_retrySettingRead = false;
std::atomic<bool> g_retryAllowed = true;

bool ReadRetrySetting() {
    DWORD value = 0;
    if (ReadHklmDWORD(value, OXEL_REGISTRY_PATH, TEXT("RetryOpenLockFileIfErrorCannotBreakOplock")) && value == 0) {
        LOG_TRACE << "registry RetryOpenLockFileIfErrorCannotBreakOplock = 0. Do not retry open on "
                     "ERROR_CANNOT_BREAK_OPLOCK";
        return false;
    }
    return true;
}

}  // namespace

void GetLfaFunctionTable(LfaOpenHolder& holder, const PluginInterfaceClass* lfa) {
    holder = {};
    if (lfa == nullptr || !lfa->IsAcquired()) {
        LOG_ERROR << "LFA interface is NULL or not ready. pLfaInterface=" << lfa;
    } else if (const Status status = lfa->CallFunc(CMD_LFA_GET_FUNCTION_TABLE, nullptr, &holder.table);
               Failed(status)) {
        LOG_ERROR << "Get LFA function table failed. asRet=" << status;
        holder = {};
    }
}

HANDLE CreateFileWOplock(LfaOpenHolder& holder, const WCHAR* path, DWORD access, DWORD share,
                         SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags, HANDLE templateFile) {
    return OpenThrough(&holder.table, holder.openedWithLock, path, access, share, security, disposition, flags,
                       templateFile);
}

HANDLE CreateFileWOplock(LfaTableRef& holder, const WCHAR* path, DWORD access, DWORD share,
                         SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags, HANDLE templateFile) {
    return OpenThrough(holder.table, holder.openedWithLock, path, access, share, security, disposition, flags,
                       templateFile);
}

bool CloseLfaHandle(const LfaOpenHolder& holder, HANDLE handle) {
    return CloseThrough(&holder.table, holder.openedWithLock, handle);
}

bool CloseLfaHandle(const LfaTableRef& holder, HANDLE handle) {
    return CloseThrough(holder.table, holder.openedWithLock, handle);
}

bool CreateFileWOplockHelper(const LfaOpenHolder& holder, void* buffer, DWORD length, DWORD* bytesRead,
                             const WCHAR* path) {
    const LfaFunctionTable& table = holder.table;
    if (table.pfCreateFileAltW == nullptr || table.pfReadFileAlt == nullptr) {
        return false;
    }
    HANDLE file = table.pfCreateFileAltW(path, GENERIC_READ, FILE_SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool read = IsValidHandle(file) && table.pfReadFileAlt(file, buffer, length, bytesRead, nullptr);
    CloseThrough(&table, false, file);
    return read;
}

bool AllowRetryOnCannotBreakOplock(PluginInterfaceOrganizer* organizer, const WString& path) {
    bool wanted = false;
    std::ignore =
        PluginInterfaceClass(organizer, ID_INTERFACE_LFA).CallFunc(CMD_LFA_MAY_BREAK_OPLOCK, path.c_str(), &wanted);
    return wanted || ReadRetryOpenLockFileIfErrorCannotBreakOplock();
}

bool ReadRetryOpenLockFileIfErrorCannotBreakOplock() {
    if (!g_retrySettingRead) {
        g_retryAllowed = ReadRetrySetting();  // Two threads may both read it, and both find the same.
        g_retrySettingRead = true;
    }
    return g_retryAllowed;
}

void ForgetRetryOpenLockFileSetting() {
    g_retrySettingRead = false;
    g_retryAllowed = true;
}

}  // namespace oxel
