#include "utility/kitCommon/io/OpenLockFile.h"

#include <ntstatus.h>
#include <winternl.h>

#include <algorithm>
#include <utility>

#include "platform/SdkNames.h"
#include "platform/WString.h"
#include "utility/kitCommon/system/SystemLibrary.h"

namespace oxel {
namespace {

constexpr std::size_t LONGEST_PATH = 65535;
constexpr DWORD ATTRIBUTE_BITS = 0x1FFFF;

/// These count as failures, though the first two are success codes and come with a handle.
constexpr NTSTATUS LOCKED_STATUSES[] = {STATUS_OPLOCK_BREAK_IN_PROGRESS, STATUS_WAIT_FOR_OPLOCK,
                                        STATUS_NOT_IMPLEMENTED,          STATUS_OPLOCK_NOT_GRANTED,
                                        STATUS_CANNOT_BREAK_OPLOCK,      STATUS_SHARING_VIOLATION};

/// Holds either all of them or none.
struct NativeCalls {
    ScopedLibrary library;
    decltype(&NtCreateFile) createFile = nullptr;
    decltype(&NtClose) close = nullptr;
    decltype(&RtlNtStatusToDosError) toWindowsError = nullptr;
    decltype(&RtlDosPathNameToNtPathName_U) toNativePath = nullptr;
    decltype(&RtlFreeUnicodeString) freeString = nullptr;
};

constinit NativeCalls g_native;
[[maybe_unused]] const bool g_resolvedAtLoad = (InitOpenLockFile(), true);

template <typename Function>
bool Resolve(const ScopedLibrary& library, const char* name, Function*& function) {
    function = FindEntryPoint<Function>(library.get(), name);
    return function != nullptr;
}

WString NativeLibraryPath() {
    WCHAR folder[2 * MAX_PATH]{};
    const UINT length = GetSystemDirectoryW(folder, 2 * MAX_PATH);
    return length == 0 ? TEXT("ntdll.dll") : WString(folder) + TEXT("\\ntdll.dll");
}

ULONG NativeDisposition(DWORD disposition) {
    constexpr ULONG DISPOSITIONS[] = {FILE_CREATE, FILE_OVERWRITE_IF, FILE_OPEN, FILE_OPEN_IF, FILE_OVERWRITE};
    return disposition >= CREATE_NEW && disposition <= TRUNCATE_EXISTING ? DISPOSITIONS[disposition - CREATE_NEW]
                                                                         : FILE_OPEN;
}

ULONG NativeOptions(DWORD flags) {
    return FILE_COMPLETE_IF_OPLOCKED |
           ((flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? FILE_OPEN_FOR_BACKUP_INTENT : FILE_NON_DIRECTORY_FILE) |
           ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 ? FILE_DELETE_ON_CLOSE : 0) |
           ((flags & FILE_FLAG_NO_BUFFERING) != 0 ? FILE_NO_INTERMEDIATE_BUFFERING : 0) |
           ((flags & FILE_FLAG_OVERLAPPED) != 0 ? 0 : FILE_SYNCHRONOUS_IO_ALERT) |
           ((flags & FILE_FLAG_RANDOM_ACCESS) != 0 ? FILE_RANDOM_ACCESS : 0);
}

DWORD NativeAccess(DWORD access, DWORD flags) {
    return access | ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 ? DELETE : 0) |
           ((flags & FILE_FLAG_OVERLAPPED) != 0 ? 0 : SYNCHRONIZE);
}

HANDLE Refuse(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

void InitOpenLockFile() {
    NativeCalls calls{ScopedLibrary(LoadLibraryW(NativeLibraryPath().c_str()))};
    const bool complete = calls.library && Resolve(calls.library, "NtCreateFile", calls.createFile) &&
                          Resolve(calls.library, "NtClose", calls.close) &&
                          Resolve(calls.library, "RtlNtStatusToDosError", calls.toWindowsError) &&
                          Resolve(calls.library, "RtlDosPathNameToNtPathName_U", calls.toNativePath) &&
                          Resolve(calls.library, "RtlFreeUnicodeString", calls.freeString);
    g_native = complete ? std::move(calls) : NativeCalls{};
}

HANDLE OpenLockFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                     DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
    if (!g_native.library) {
        return Refuse(ERROR_APP_INIT_FAILURE);
    }
    if (path == nullptr || WStringView(path).size() > LONGEST_PATH) {
        return Refuse(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILENAME_EXCED_RANGE);
    }
    UNICODE_STRING nativePath{};
    if (!g_native.toNativePath(path, &nativePath, nullptr, nullptr)) {
        return Refuse(ERROR_PATH_NOT_FOUND);
    }
    OBJECT_ATTRIBUTES object{.Length = sizeof object,
                             .ObjectName = &nativePath,
                             .Attributes = OBJ_CASE_INSENSITIVE,
                             .SecurityDescriptor = security != nullptr ? security->lpSecurityDescriptor : nullptr};
    HANDLE file = nullptr;
    IO_STATUS_BLOCK outcome{};
    const NTSTATUS status =
        g_native.createFile(&file, NativeAccess(access, flagsAndAttributes), &object, &outcome, nullptr,
                            flagsAndAttributes & ATTRIBUTE_BITS, share, NativeDisposition(disposition),
                            NativeOptions(flagsAndAttributes), nullptr, 0);
    const DWORD error = g_native.toWindowsError(status);
    if (IsValidHandle(file) && std::ranges::count(LOCKED_STATUSES, status) != 0) {
        g_native.close(std::exchange(file, nullptr));
    }
    g_native.freeString(&nativePath);
    SetLastError(error);
    return file != nullptr ? file : INVALID_HANDLE_VALUE;
}

void CloseLockFile(HANDLE file) {
    if (g_native.library) {
        g_native.close(file);
    }
}

}  // namespace oxel
