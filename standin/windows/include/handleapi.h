// Closing handles.
#pragma once

#include <minwindef.h>

extern "C" {
BOOL CloseHandle(HANDLE object);
}
