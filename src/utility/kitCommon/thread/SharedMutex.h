// The module's reader/writer lock: the system's slim one, which holds no handle and needs nothing to free it.
#pragma once

#include <windows.h>

namespace oxel {

/// Takes the place of `std::shared_mutex`, whose runtime on Windows leaves handles behind each time one is destroyed.
/// It meets the same requirements, so `std::shared_lock`, `std::unique_lock` and `std::scoped_lock` take it. Not
/// recursive: a thread that holds it, shared or exclusive, never takes it again.
class SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock() { AcquireSRWLockExclusive(&m_lock); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&m_lock) != 0; }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

    void lock_shared() { AcquireSRWLockShared(&m_lock); }
    bool try_lock_shared() { return TryAcquireSRWLockShared(&m_lock) != 0; }
    void unlock_shared() { ReleaseSRWLockShared(&m_lock); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

}  // namespace oxel
