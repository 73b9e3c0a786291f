// An open that never waits for somebody's oplock to be broken, through the native calls of ntdll.dll.
#pragma once

#include <windows.h>

namespace oxel {

inline constexpr DWORD FILE_SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Opens fail with either of these two values.
[[nodiscard]] inline bool IsValidHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

/// Resolves the native calls. It runs while the module loads, and must not run beside the other two functions.
void InitOpenLockFile();

/// As `CreateFileW`, but with an oplock in the way it fails at once, typically with ERROR_OPLOCK_BREAK_IN_PROGRESS or
/// ERROR_CANNOT_BREAK_OPLOCK. The template is ignored.
[[nodiscard]] HANDLE OpenLockFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

void CloseLockFile(HANDLE file);

}  // namespace oxel
