// Pages of memory taken straight from the system: aligned to a page, zeroed, and backed only once they are touched.
#pragma once

#include <minwindef.h>

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

extern "C" {
/// Only a new region that is reserved and committed at once, readable and writable.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protection);
/// Only MEM_RELEASE of a whole region, with a size of 0.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
}
