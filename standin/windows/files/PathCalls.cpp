// The calls that spell paths, and the well-known ones.
#include <algorithm>

#include <io.h>
#include <shlobj.h>

#include "standin/windows/core/Errors.h"
#include "standin/windows/files/FileFacts.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

constexpr WStringView COMMON_APPLICATION_DATA = TEXT("C:\\ProgramData");
constexpr WStringView HOST_EXECUTABLE = TEXT("C:\\Program Files\\Quorvane\\OXEL\\hubServiceShell.exe");
constexpr std::size_t DRIVE_LENGTH = 2;

// The path comes back as the caller spelt it, with neither long nor short names looked up. Zero
// means failure, with the last error set by the step that failed.
DWORD CopyExistingPath(std::string_view call, WStringView path, WCHAR* buffer, DWORD capacity) {
    return !FaultInjected(call, path) && FactsOf(path) ? CopyOut(path, buffer, capacity) : 0;
}

bool HasDrive(WStringView path) {
    return path.size() >= DRIVE_LENGTH && path[1] == ':';
}

/// Without ".", ".." and doubled backslashes. A last backslash stays.
WString Collapsed(WStringView names) {
    WString result;
    for (std::size_t start = 0; start < names.size();) {
        // Without a further backslash, find gives npos, and substr cuts the huge count down to the
        // rest. The step below then moves start past the end, which ends the loop.
        const WStringView name = names.substr(start, names.find('\\', start) - start);
        start += name.size() + 1;
        // The result is either empty or begins with a backslash, so rfind always finds one. At the
        // root ".." changes nothing.
        if (name == TEXT("..")) {
            result.resize(result.empty() ? 0 : result.rfind('\\'));
        } else if (!name.empty() && name != TEXT(".")) {
            result.append(1, '\\').append(name);
        }
    }
    // "\a\..\b\" goes through "\a", "" and "\b" and ends as "\b\", while "\a\.." leaves nothing
    // and becomes the root "\".
    return result.empty() || names.ends_with('\\') ? result + TEXT('\\') : result;
}

// "\Temp" becomes "C:\Temp", "a.txt" becomes "C:\Windows\System32\a.txt", and an empty path gives
// the system folder itself.
WString FullPath(WString path) {
    std::ranges::replace(path, '/', '\\');
    // Network and device paths have no drive in front and are not collapsed. This test must
    // precede the one for a single backslash, which they would pass as well.
    if (path.starts_with(TEXT("\\\\"))) {
        return path;
    }
    if (path.starts_with('\\')) {
        path.insert(0, SYSTEM_FOLDER.substr(0, DRIVE_LENGTH));
    } else if (!HasDrive(path)) {
        path = WString(SYSTEM_FOLDER) + (path.empty() ? path : TEXT('\\') + path);
    }
    return path.substr(0, DRIVE_LENGTH) + Collapsed(WStringView(path).substr(DRIVE_LENGTH));
}

}  // namespace

DWORD GetLongPathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity) {
    return CopyExistingPath(__func__, ViewOrEmpty(path), buffer, capacity);
}

DWORD GetShortPathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity) {
    return CopyExistingPath(__func__, ViewOrEmpty(path), buffer, capacity);
}

UINT GetSystemDirectoryW(WCHAR* buffer, UINT capacity) {
    return FaultInjected(__func__) ? 0 : CopyOut(SYSTEM_FOLDER, buffer, capacity);
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity) {
    if (FaultInjected(__func__)) {
        return 0;
    }
    // Only the program itself, a null module, has a name here. A capacity of 0 must be turned away
    // because the subtraction below would wrap around.
    if (module || capacity == 0) {
        return Fail<DWORD>(module ? ERROR_MOD_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
    }
    // Cut beforehand so that it always fits. A capacity of 10 gets the 9 characters "C:\Progra"
    // and the result 10 with ERROR_INSUFFICIENT_BUFFER, so a cut name shows by a result equal to
    // the capacity.
    const DWORD length = CopyOut(HOST_EXECUTABLE.substr(0, capacity - 1), buffer, capacity);
    return length == HOST_EXECUTABLE.size() ? length : Fail(ERROR_INSUFFICIENT_BUFFER, capacity);
}

HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, WCHAR* path) {
    const bool known = (folder == CSIDL_COMMON_APPDATA || folder == CSIDL_SYSTEM) && !InjectedError(__func__);
    const WStringView found = folder == CSIDL_SYSTEM ? SYSTEM_FOLDER : COMMON_APPLICATION_DATA;
    // On failure the caller's buffer becomes an empty string instead of keeping its old contents.
    // It must hold MAX_PATH characters.
    CopyOut(known ? found : TEXT(""), path, MAX_PATH);
    return known ? S_OK : E_FAIL;
}

int _waccess_s(const WCHAR* path, int mode) {
    constexpr int WRITE_MODE = 2;
    const std::optional<FileFacts> facts = FactsOf(ViewOrEmpty(path));
    if (!facts) {
        // The result is the errno value itself. Every failure but a denied access is reported as a
        // missing file.
        return errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    }
    // Modes 2 and 6 ask for writing and fail on a read-only file. Modes 0 and 4 ask for no more
    // than that the file can be found.
    return (mode & WRITE_MODE) && facts->Has(FILE_ATTRIBUTE_READONLY) ? errno = EACCES : 0;
}

int _waccess(const WCHAR* path, int mode) {
    return _waccess_s(path, mode) == 0 ? 0 : -1;
}

WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, std::size_t capacity) {
    // CopyOut's result exceeds the capacity only when the text did not fit, since it is then the
    // capacity needed.
    return CopyOut(FullPath(WString(ViewOrEmpty(path))), buffer, capacity) <= capacity ? buffer : nullptr;
}
