// The libraries of the system directory, as tables of their exports. They are loaded from the start and stay so.

#include "standin/windows/Libraries.h"

#include <winternl.h>

#include <algorithm>
#include <list>
#include <mutex>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/system/Process.h"
#include "standin/windows/text/Unicode.h"

using namespace oxel;
using namespace oxel::standin;

/// What an HMODULE points to.
struct ModuleTag {
    WString fileName;
    Exports exports;
};

namespace {

#define EXPORT(function) \
    { #function, AsExport(function) }

struct SystemDirectory {
    std::mutex mutex;
    std::list<ModuleTag> libraries{
        {u"kernel32.dll", {EXPORT(LoadLibraryExW), EXPORT(LoadLibraryW)}},
        {u"ntdll.dll",
         {EXPORT(NtClose), EXPORT(NtCreateFile), EXPORT(NtQueryInformationProcess), EXPORT(NtSetInformationProcess),
          EXPORT(RtlDosPathNameToNtPathName_U), EXPORT(RtlFreeUnicodeString), EXPORT(RtlNtStatusToDosError)}},
    };

    [[nodiscard]] bool Holds(HMODULE module) const {
        return std::ranges::any_of(libraries, [&](const ModuleTag& library) { return &library == module; });
    }
};

/// The file's name when the path is a bare name or lies in the system directory.
WString FileNameOf(WStringView path) {
    WCHAR directory[MAX_PATH];
    const WString prefix = WString(directory, GetSystemDirectoryW(directory, MAX_PATH)) + u'\\';
    if (CompareNoCase(path.substr(0, prefix.size()), prefix) == 0) {
        path.remove_prefix(prefix.size());
    }
    return WString(path) + (path.find(u'.') == path.npos ? u".dll" : u"");
}

HMODULE Find(const char* call, const WCHAR* path) {
    if (FaultInjected(call, ViewOrEmpty(path))) {
        return nullptr;
    }
    const WString fileName = FileNameOf(ViewOrEmpty(path));
    auto& directory = Immortal<SystemDirectory>();
    const std::scoped_lock lock(directory.mutex);
    for (ModuleTag& library : directory.libraries) {
        if (CompareNoCase(library.fileName, fileName) == 0) {
            return &library;
        }
    }
    return Fail<HMODULE>(ERROR_MOD_NOT_FOUND);
}

}  // namespace

ScopedSystemLibrary::ScopedSystemLibrary(WString fileName, Exports exports) {
    auto& directory = Immortal<SystemDirectory>();
    const std::scoped_lock lock(directory.mutex);
    m_module = &directory.libraries.emplace_front(ModuleTag{std::move(fileName), std::move(exports)});
}

ScopedSystemLibrary::~ScopedSystemLibrary() {
    auto& directory = Immortal<SystemDirectory>();
    const std::scoped_lock lock(directory.mutex);
    directory.libraries.remove_if([this](const ModuleTag& library) { return &library == m_module; });
}

HMODULE GetModuleHandleW(const WCHAR* name) {
    return Find(__func__, name);
}

HMODULE LoadLibraryW(const WCHAR* name) {
    return Find(__func__, name);
}

HMODULE LoadLibraryExW(const WCHAR* name, HANDLE, DWORD) {
    return Find(__func__, name);
}

BOOL FreeLibrary(HMODULE library) {
    auto& directory = Immortal<SystemDirectory>();
    const std::scoped_lock lock(directory.mutex);
    return directory.Holds(library) ? TRUE : Fail(ERROR_MOD_NOT_FOUND);
}

FARPROC GetProcAddress(HMODULE library, const char* name) {
    if (FaultInjected(__func__, ToUtf16(name))) {
        return nullptr;
    }
    auto& directory = Immortal<SystemDirectory>();
    const std::scoped_lock lock(directory.mutex);
    if (!directory.Holds(library)) {
        return Fail<FARPROC>(ERROR_MOD_NOT_FOUND);
    }
    const auto found = library->exports.find(name);
    return found != library->exports.end() ? found->second : Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
}
