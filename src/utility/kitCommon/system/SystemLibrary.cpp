#include "utility/kitCommon/system/SystemLibrary.h"

#include "platform/WString.h"

namespace oxel {

ScopedLibrary SafeLoadLibrary(const WCHAR* nameOrPath) {
    HMODULE kernel32 = GetModuleHandleW(TEXT("kernel32"));
    if (kernel32 == nullptr || nameOrPath == nullptr) {
        return nullptr;
    }
    const auto loadLibraryEx = FindEntryPoint<decltype(LoadLibraryExW)>(kernel32, "LoadLibraryExW");
    const auto loadPath = [&](const WCHAR* path) {
        return ScopedLibrary(loadLibraryEx != nullptr ? loadLibraryEx(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                                      : LoadLibraryW(path));
    };

    if (WStringView(nameOrPath).find_first_of(TEXT("\\/")) != WStringView::npos) {
        return loadPath(nameOrPath);
    }
    // The search flags came to Windows together with AddDllDirectory.
    if (loadLibraryEx != nullptr && GetProcAddress(kernel32, "AddDllDirectory") != nullptr) {
        return ScopedLibrary(loadLibraryEx(nameOrPath, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    }
    WCHAR directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    return loadPath((WString(directory, length) + TEXT('\\') + nameOrPath).c_str());
}

}  // namespace oxel
