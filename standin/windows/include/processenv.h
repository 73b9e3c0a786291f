// The process's Windows environment, which is apart from the Linux one. Names ignore case.
#pragma once

#include <minwindef.h>

extern "C" {
DWORD ExpandEnvironmentStringsW(const WCHAR* text, WCHAR* buffer, DWORD capacity);
BOOL SetEnvironmentVariableW(const WCHAR* name, const WCHAR* value);
}
