// System libraries and their entry points. The system directory holds kernel32.dll and ntdll.dll; no file is loaded.
#pragma once

#include <minwindef.h>

using FARPROC = LONG_PTR (*)();

inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800;

extern "C" {
HMODULE GetModuleHandleW(const WCHAR* name);
HMODULE LoadLibraryW(const WCHAR* name);
HMODULE LoadLibraryExW(const WCHAR* name, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE library);
FARPROC GetProcAddress(HMODULE library, const char* name);
}
