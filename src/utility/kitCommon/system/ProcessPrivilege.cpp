#include "utility/kitCommon/system/ProcessPrivilege.h"

#include <winternl.h>

#include "platform/Log.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/system/SystemLibrary.h"

namespace oxel {
namespace {

constexpr ULONG PROCESS_BREAK_ON_TERMINATION = 29;

using QueryInformationProcess = NTSTATUS NTAPI(HANDLE process, ULONG kind, void* value, ULONG size, ULONG* returned);
using SetInformationProcess = NTSTATUS NTAPI(HANDLE process, ULONG kind, void* value, ULONG size);

bool AdjustPrivilege(HANDLE token, LUID privilege, bool enable) {
    TOKEN_PRIVILEGES state{1, {{privilege, enable ? SE_PRIVILEGE_ENABLED : DWORD{0}}}};
    return AdjustTokenPrivileges(token, FALSE, &state, sizeof(state), nullptr, nullptr) != FALSE;
}

/// True only when the system says so; a process that cannot be asked may be critical.
bool IsKnownNoncritical(HMODULE ntdll, HANDLE process) {
    const auto query = FindEntryPoint<QueryInformationProcess>(ntdll, "NtQueryInformationProcess");
    if (query == nullptr) {
        LOG_ERROR << "GetProcAddress(NtQueryInformationProcess) failed. error = " << GetLastError();
        return false;
    }
    ULONG critical = 0;
    const NTSTATUS status = query(process, PROCESS_BREAK_ON_TERMINATION, &critical, sizeof(critical), nullptr);
    if (status < 0) {
        LOG_ERROR << "NtQueryInformationProcess failed. status = " << status;
        return false;
    }
    LOG_TRACE << (critical == 0 ? "Noncritical process!" : "Critical process detected!");
    return critical == 0;
}

bool ClearCriticalMark(HMODULE ntdll, HANDLE process) {
    const auto set = FindEntryPoint<SetInformationProcess>(ntdll, "NtSetInformationProcess");
    if (set == nullptr) {
        LOG_ERROR << "GetProcAddress(NtSetInformationProcess) failed. error = " << GetLastError();
        return false;
    }
    ULONG critical = 0;
    const auto clear = [&] { return set(process, PROCESS_BREAK_ON_TERMINATION, &critical, sizeof(critical)); };
    NTSTATUS status = clear();
    if (status < 0 && SetPrivilege(nullptr, SE_DEBUG_NAME, true)) {
        status = clear();
    }
    if (status < 0) {
        LOG_ERROR << "NtSetInformationProcess failed. status = " << status;
    }
    return status >= 0;
}

}  // namespace

bool SetPrivilege(HANDLE process, const WCHAR* privilege, bool enable) {
    ScopedHandle token;
    if (!OpenProcessToken(process ? process : GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.Put())) {
        LOG_ERROR << "SetPrivilege: OpenProcessToken error: " << GetLastError();
        return false;
    }
    LUID luid{};
    if (!LookupPrivilegeValueW(nullptr, privilege, &luid)) {
        LOG_ERROR << "SetPrivilege: LookupPrivilegeValue error: " << GetLastError();
        return false;
    }
    if (!AdjustPrivilege(token.Get(), luid, enable)) {
        LOG_ERROR << "SetPrivilege: AdjustTokenPrivileges error: " << GetLastError();
        return false;
    }
    return true;
}

bool EnablePrivilege(HANDLE token, const WCHAR* privilege, bool enable) {
    // The "%u" in these two lines is part of their established text, not a placeholder.
    LUID luid{};
    if (!LookupPrivilegeValueW(nullptr, privilege, &luid)) {
        LOG_TRACE << "LookupPrivilegeValue error: %u" << GetLastError();
        return false;
    }
    if (!AdjustPrivilege(token, luid, enable)) {
        LOG_TRACE << "AdjustTokenPrivileges error: %u" << GetLastError();
        return false;
    }
    if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        LOG_TRACE << "The token does not have the specified privilege.";
        return false;
    }
    return true;
}

bool DisableProtection(HANDLE process) {
    LOG_TRACE << "==> DisableProtection,hProcess = " << reinterpret_cast<ULONG_PTR>(process);
    bool unprotected = false;
    if (process != nullptr) {
        HMODULE ntdll = GetModuleHandleW(TEXT("ntdll.dll"));
        unprotected = IsKnownNoncritical(ntdll, process) || ClearCriticalMark(ntdll, process);
    }
    LOG_TRACE << "<== DisableProtection,bRet = " << unprotected;
    return unprotected;
}

}  // namespace oxel
