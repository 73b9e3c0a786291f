// Loads system libraries, and finds their entry points at run time.
#pragma once

#include <memory>
#include <type_traits>

#include <windows.h>

namespace oxel {

struct LibraryDeleter {
    void operator()(HMODULE library) const { FreeLibrary(library); }
};
using ScopedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

/// A bare name is looked for in the system directory only, never where somebody could plant a copy. Null on failure.
[[nodiscard]] ScopedLibrary SafeLoadLibrary(const WCHAR* nameOrPath);

/// `FindEntryPoint<decltype(NtClose)>(ntdll, "NtClose")`; null when the library or the entry point is missing.
template <class Function>
Function* FindEntryPoint(HMODULE library, const char* name) {
    // By way of the one function type that converts to any other without a warning.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace oxel
