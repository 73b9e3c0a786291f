// The tick count and the time of day.
#pragma once

#include <minwindef.h>

extern "C" {
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetSystemTimeAsFileTime(FILETIME* time);
void GetLocalTime(SYSTEMTIME* time);
}
