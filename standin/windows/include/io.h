// The C library's calls on wide paths.
#pragma once

#include <cstddef>

#include <minwindef.h>

inline constexpr std::size_t _MAX_DRIVE = 3;
inline constexpr std::size_t _MAX_DIR = 256;
inline constexpr std::size_t _MAX_FNAME = 256;
inline constexpr std::size_t _MAX_EXT = 256;

extern "C" {
int _waccess(const WCHAR* path, int mode);
int _waccess_s(const WCHAR* path, int mode);
WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, std::size_t capacity);
int _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveCapacity, WCHAR* folder, std::size_t folderCapacity,
                  WCHAR* name, std::size_t nameCapacity, WCHAR* extension, std::size_t extensionCapacity);
}
