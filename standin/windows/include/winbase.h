// The heap from which Windows hands out results.
#pragma once

#include <minwindef.h>

using HLOCAL = void*;

inline constexpr UINT LPTR = 0x40;

extern "C" {
/// Always fixed and zeroed.
HLOCAL LocalAlloc(UINT flags, SIZE_T size);
HLOCAL LocalFree(HLOCAL memory);
}
