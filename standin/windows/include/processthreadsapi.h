// Threads and processes, their priorities, times and tokens.
#pragma once

#include <minwindef.h>

inline constexpr DWORD CREATE_SUSPENDED = 4;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
inline constexpr int THREAD_MODE_BACKGROUND_BEGIN = 0x10000;

inline constexpr DWORD THREAD_SET_INFORMATION = 0x20;
inline constexpr DWORD THREAD_QUERY_INFORMATION = 0x40;

inline constexpr DWORD PROCESS_TERMINATE = 0x1;
inline constexpr DWORD PROCESS_VM_READ = 0x10;
inline constexpr DWORD PROCESS_SET_INFORMATION = 0x200;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x400;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x1FFFFF;

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

extern "C" {
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD flags, DWORD* threadId);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

/// Finds the threads of this process that `CreateThread` made or that have asked for their own id.
HANDLE OpenThread(DWORD access, BOOL inherit, DWORD threadId);

DWORD ResumeThread(HANDLE thread);

/// Only a thread that has not started can be held back; for any other it fails with ERROR_NOT_SUPPORTED.
DWORD SuspendThread(HANDLE thread);

/// A thread that has not started never will. A running one cannot be killed safely here, so it is abandoned: its
/// handle is signalled and it runs on.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

/// Background mode is refused, as on the systems that lack it.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

/// Has no effect: Linux boosts no thread.
BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disable);

HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();

/// A process that this user may not signal opens for PROCESS_QUERY_LIMITED_INFORMATION only.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);

/// Ends only a process that has a `TerminationPermit`, and cannot choose its exit code.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

/// Of a process that is still there; the exit time reads 0.
BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);

/// Summed over all processors. The kernel time includes the idle time.
BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user);

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);

/// Fails with ERROR_NO_TOKEN: no thread impersonates here.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, HANDLE* token);
}
