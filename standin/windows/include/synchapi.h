// Events, waits, sleeps and slim reader/writer locks.
#pragma once

#include <minwindef.h>

#include <shared_mutex>

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 128;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

/// Larger than the one pointer of Windows; as there, `SRWLOCK_INIT` sets it up and nothing needs to free it.
struct SRWLOCK {
    std::shared_mutex mutex;
};
#define SRWLOCK_INIT \
    {}

extern "C" {
/// Names are known within this process only.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

/// The lowest index wins. Waiting for all is not supported.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

void Sleep(DWORD milliseconds);

void AcquireSRWLockExclusive(SRWLOCK* lock);
BOOLEAN TryAcquireSRWLockExclusive(SRWLOCK* lock);
void ReleaseSRWLockExclusive(SRWLOCK* lock);
void AcquireSRWLockShared(SRWLOCK* lock);
BOOLEAN TryAcquireSRWLockShared(SRWLOCK* lock);
void ReleaseSRWLockShared(SRWLOCK* lock);
}
