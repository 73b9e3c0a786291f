// A lock for the test support on Windows that never makes a kernel object, so that it leaves no handle behind.
#pragma once

#include <windows.h>

namespace oxel::test {

/// Takes the place of std::mutex where a handle that the lock keeps would count as a test's leak: the thread library's
/// mutex makes an event the first time two threads meet on it, and keeps it as long as the mutex lives.
class SlimLock {
public:
    void lock() { AcquireSRWLockExclusive(&m_lock); }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

}  // namespace oxel::test
