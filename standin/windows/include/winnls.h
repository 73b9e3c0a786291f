// Case mapping by the system's tables.
#pragma once

#include <minwindef.h>

#define LOCALE_NAME_INVARIANT TEXT("")

inline constexpr DWORD LCMAP_LOWERCASE = 0x100;
inline constexpr DWORD LCMAP_UPPERCASE = 0x200;

extern "C" {
/// Only the invariant locale, only the two case maps, unit for unit; a length of -1 takes the terminator too.
int LCMapStringEx(const WCHAR* localeName, DWORD flags, const WCHAR* source, int sourceLength, WCHAR* destination,
                  int destinationLength, void* versionInformation, void* reserved, LONG_PTR sortHandle);
}
