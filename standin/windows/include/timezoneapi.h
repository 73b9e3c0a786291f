// Calendar times as file times.
#pragma once

#include <minwindef.h>

extern "C" BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
