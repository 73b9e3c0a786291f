// Opens, reads and closes through the raw file access's function table, for callers that want a bare handle.
#pragma once

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"
#include "platform/abi/services/Lfa.h"
#include "utility/kitCommon/io/OpenLockFile.h"

namespace oxel {

/// A function table, and how the last handle was opened through it: it serves one open handle at a time.
struct LfaOpenHolder {
    bool openedWithLock = false;
    LfaFunctionTable table{};
};

/// The same for a table of the longer kind, which stays its owner's.
struct LfaTableRef {
    bool openedWithLock = false;
    const LfaLongFunctionTable* table = nullptr;
};

/// A failure is logged and leaves the table empty; `CreateFileWOplock` then uses plain Windows calls.
void GetLfaFunctionTable(LfaOpenHolder& holder, const PluginInterfaceClass* lfa);

/// As `CreateFileW`. An oplock that cannot be broken gets a second try with the lock-breaking open, if the registry
/// allows it.
[[nodiscard]] HANDLE CreateFileWOplock(LfaOpenHolder& holder, const WCHAR* path, DWORD access, DWORD share,
                                       SECURITY_ATTRIBUTES* security = nullptr, DWORD disposition = OPEN_EXISTING,
                                       DWORD flags = 0, HANDLE templateFile = nullptr);
[[nodiscard]] HANDLE CreateFileWOplock(LfaTableRef& holder, const WCHAR* path, DWORD access, DWORD share,
                                       SECURITY_ATTRIBUTES* security = nullptr, DWORD disposition = OPEN_EXISTING,
                                       DWORD flags = 0, HANDLE templateFile = nullptr);

/// Closes with the entry that matches the open. An invalid handle counts as closed.
bool CloseLfaHandle(const LfaOpenHolder& holder, HANDLE handle);
bool CloseLfaHandle(const LfaTableRef& holder, HANDLE handle);

/// Reads the first `length` bytes of a file or disk through the table's alternative entries; false without them.
bool CreateFileWOplockHelper(const LfaOpenHolder& holder, void* buffer, DWORD length, DWORD* bytesRead,
                             const WCHAR* path);

/// Whether the sibling wants this file's oplock broken, or else the registry allows it for all files.
[[nodiscard]] bool AllowRetryOnCannotBreakOplock(PluginInterfaceOrganizer* organizer, const WString& path);

/// True unless the registry value is 0. It is read once in the module's life.
[[nodiscard]] bool ReadRetryOpenLockFileIfErrorCannotBreakOplock();

/// Lets the next call read the registry value again, as in a freshly loaded module.
void ForgetRetryOpenLockFileSetting();

}  // namespace oxel
