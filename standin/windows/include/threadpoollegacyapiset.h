// Timers of the default timer queue.
#pragma once

#include <minwindef.h>

inline constexpr ULONG WT_EXECUTEONLYONCE = 8;

using WAITORTIMERCALLBACK = void (*)(void* parameter, BOOLEAN timerFired);

extern "C" {
/// One-shot timers only: the queue must be null and the period 0.
BOOL CreateTimerQueueTimer(HANDLE* timer, HANDLE queue, WAITORTIMERCALLBACK callback, void* parameter, DWORD dueTime,
                           DWORD period, ULONG flags);

/// With INVALID_HANDLE_VALUE as `completion` it waits for a running callback. With null it does not: the timer then
/// goes when the callback returns, and the call fails with ERROR_IO_PENDING.
BOOL DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completion);
}
