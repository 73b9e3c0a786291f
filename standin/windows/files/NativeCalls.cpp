// The native file calls of ntdll.dll.
#include <cstdlib>
#include <limits>

#include <ntstatus.h>
#include <winternl.h>

#include "standin/windows/NativeErrors.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

// The two sets of numbers differ, so they cannot be passed through: FILE_OPEN is 1, which is
// CREATE_NEW to CreateFileW. Whatever is not listed, FILE_SUPERSEDE included, becomes 0, which is
// no Win32 disposition.
DWORD WindowsDisposition(ULONG disposition) {
    switch (disposition) {
        case FILE_OPEN:
            return OPEN_EXISTING;
        case FILE_CREATE:
            return CREATE_NEW;
        case FILE_OPEN_IF:
            return OPEN_ALWAYS;
        case FILE_OVERWRITE:
            return TRUNCATE_EXISTING;
        case FILE_OVERWRITE_IF:
            return CREATE_ALWAYS;
        default:
            return 0;
    }
}

}  // namespace

/// A fault names a Windows error. As on Windows, an oplock that is being broken gives a handle with its status.
NTSTATUS NtCreateFile(HANDLE* file, DWORD access, OBJECT_ATTRIBUTES* object, IO_STATUS_BLOCK* outcome, LARGE_INTEGER*,
                      ULONG, ULONG share, ULONG disposition, ULONG options, void*, ULONG) {
    // Length counts bytes and leaves out any closing NUL, so the text must not be read as a
    // terminated string.
    const WStringView path(object->ObjectName->Buffer, object->ObjectName->Length / sizeof(WCHAR));
    // A native open accepts folders unless told otherwise, while the Win32 flags must ask for
    // them. So the absence of one option becomes the presence of a flag.
    const DWORD flags = ((options & FILE_NON_DIRECTORY_FILE) ? 0 : FILE_FLAG_BACKUP_SEMANTICS) |
                        ((options & FILE_DELETE_ON_CLOSE) ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    NTSTATUS status = NativeStatusOf(InjectedError(__func__, path).value_or(ERROR_SUCCESS));
    // A status that is not negative is no failure, so a fault of that kind still opens the file
    // and is then returned along with the handle.
    if (status >= 0) {
        HANDLE opened = HandleFor(OpenFile(path, {access, share, WindowsDisposition(disposition), flags}));
        if (opened == INVALID_HANDLE_VALUE) {
            status = NativeStatusOf(GetLastError());
        } else {
            *file = opened;
        }
    }
    *outcome = {status, 0};
    return status;
}

NTSTATUS NtClose(HANDLE object) {
    return NativeStatusOf(RemoveHandle(object) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

ULONG RtlNtStatusToDosError(NTSTATUS status) {
    // The table comes first, and its first match wins where several errors share a status.
    for (const auto& [equivalent, error] : NATIVE_ERRORS) {
        if (equivalent == status) {
            return error;
        }
    }
    const auto bits = static_cast<DWORD>(status);
    // A status that matches WRAPPED_ERROR outside ERROR_BITS carries the Windows error within
    // those bits, which are handed back as they are.
    return (bits & ~ERROR_BITS) == WRAPPED_ERROR ? bits & ERROR_BITS : ERROR_MR_MID_NOT_FOUND;
}

BOOLEAN RtlDosPathNameToNtPathName_U(const WCHAR* path, UNICODE_STRING* nativePath, WCHAR**, void*) {
    // The path goes on as it is: `NtCreateFile` here understands every form that `CreateFileW` does.
    const WStringView text = ViewOrEmpty(path);
    // In bytes, with the closing NUL. "C:\a" has 4 characters, so with two-byte characters the
    // size is 10 and Length becomes 8.
    const std::size_t size = (text.size() + 1) * sizeof(WCHAR);
    // Both lengths are USHORT, so a longer text would be cut without notice. An empty path fails
    // too, and nativePath is then left untouched.
    auto* copy = text.empty() || size > std::numeric_limits<USHORT>::max() ? nullptr : std::malloc(size);
    if (copy) {
        *nativePath = {static_cast<USHORT>(size - sizeof(WCHAR)), static_cast<USHORT>(size), static_cast<WCHAR*>(copy)};
        CopyOut(text, nativePath->Buffer, text.size() + 1);
    }
    return copy != nullptr;
}

// The buffer must come from malloc, as it does in RtlDosPathNameToNtPathName_U. Clearing the text
// makes a second call harmless, since free accepts null.
void RtlFreeUnicodeString(UNICODE_STRING* text) {
    std::free(text->Buffer);
    *text = {};
}
