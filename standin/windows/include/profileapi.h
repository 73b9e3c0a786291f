// The performance counter.
#pragma once

#include <minwindef.h>

extern "C" {
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
}
