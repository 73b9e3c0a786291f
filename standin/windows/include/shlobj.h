// The shell's well-known folders.
#pragma once

#include <windows.h>

using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
inline constexpr auto E_FAIL = static_cast<HRESULT>(0x80004005);

inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_SYSTEM = 37;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

/// `path` has room for MAX_PATH characters.
extern "C" HRESULT SHGetFolderPathW(void* window, int folder, HANDLE token, DWORD flags, WCHAR* path);
