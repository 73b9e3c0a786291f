/*
 * Finds the DLL beside the running executable and loads it, turning a failure of either step into
 * an exception that carries the system's error code.
 */
#include "standin/host/Library.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace oxel::standin {

std::filesystem::path ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "GetModuleFileNameW");
        }
        // A buffer that is too small gives back its own size, so only a smaller length means a
        // whole path: 260 in the first round means it was cut off, and the next round tries 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(2 * path.size());
    }
}

// The library's own folder is searched for what it imports, and the current folder never.
Library::Library(std::string_view name) : m_fileName(std::string(name) + ".dll") {
    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a full path, which ProgramPath() supplies.
    const std::filesystem::path path = ProgramPath().replace_filename(m_fileName);
    m_handle =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (m_handle == nullptr) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "cannot load " + m_fileName);
    }
}

Library::~Library() {
    FreeLibrary(static_cast<HMODULE>(m_handle));
}

void* Library::Find(const char* function) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), function));
}

}  // namespace oxel::standin
