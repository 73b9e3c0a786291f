// The calling thread's last error.
#pragma once

#include <minwindef.h>

extern "C" {
DWORD GetLastError();
void SetLastError(DWORD error);
}
