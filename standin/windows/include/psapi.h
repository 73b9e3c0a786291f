// The program file of a process.
#pragma once

#include <windows.h>

/// The module must be null. A name that is too long is cut.
extern "C" DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, WCHAR* buffer, DWORD capacity);
