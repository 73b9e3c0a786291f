// Closing and duplicating handles.
#pragma once

#include <minwindef.h>

inline constexpr DWORD DUPLICATE_SAME_ACCESS = 2;

extern "C" {
BOOL CloseHandle(HANDLE object);

/// Within this process only. The copy of `GetCurrentThread()` names that thread wherever it is used.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
}
