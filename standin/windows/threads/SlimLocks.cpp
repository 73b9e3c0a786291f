// Slim reader/writer locks, over the standard library's, which take no system call while uncontended.

#include <synchapi.h>

void AcquireSRWLockExclusive(SRWLOCK* lock) {
    lock->mutex.lock();
}

BOOLEAN TryAcquireSRWLockExclusive(SRWLOCK* lock) {
    return static_cast<BOOLEAN>(lock->mutex.try_lock());
}

void ReleaseSRWLockExclusive(SRWLOCK* lock) {
    lock->mutex.unlock();
}

void AcquireSRWLockShared(SRWLOCK* lock) {
    lock->mutex.lock_shared();
}

BOOLEAN TryAcquireSRWLockShared(SRWLOCK* lock) {
    return static_cast<BOOLEAN>(lock->mutex.try_lock_shared());
}

void ReleaseSRWLockShared(SRWLOCK* lock) {
    lock->mutex.unlock_shared();
}
