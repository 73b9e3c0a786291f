// Lets a test put a library of its own into the system directory.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <windows.h>

namespace oxel::standin {

using Exports = std::map<std::string, FARPROC, std::less<>>;

template <class Function>
FARPROC AsExport(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

/// While it lives the library can be loaded and counts as loaded. It hides a built-in one of the same name.
class ScopedSystemLibrary {
public:
    ScopedSystemLibrary(std::basic_string<WCHAR> fileName, Exports exports);
    ScopedSystemLibrary(const ScopedSystemLibrary&) = delete;
    ScopedSystemLibrary& operator=(const ScopedSystemLibrary&) = delete;
    ~ScopedSystemLibrary();

private:
    HMODULE m_module;
};

}  // namespace oxel::standin
