/*
 * Maps the lock operations onto an SRWLOCK, whose shared and exclusive holds each need the release
 * call of their own kind.
 */
#include "standin/portable/SharedMutex.h"

#include <windows.h>

namespace oxel::portable {

struct SharedMutex::Native {
    // An SRWLOCK needs no cleanup call, so the defaulted destructor has only memory to free.
    SRWLOCK lock = SRWLOCK_INIT;
};

SharedMutex::SharedMutex() : m_native(std::make_unique<Native>()) {}
SharedMutex::~SharedMutex() = default;

void SharedMutex::lock() {
    AcquireSRWLockExclusive(&m_native->lock);
}

bool SharedMutex::try_lock() {
    return TryAcquireSRWLockExclusive(&m_native->lock) != 0;
}

void SharedMutex::unlock() {
    ReleaseSRWLockExclusive(&m_native->lock);
}

void SharedMutex::lock_shared() {
    AcquireSRWLockShared(&m_native->lock);
}

bool SharedMutex::try_lock_shared() {
    return TryAcquireSRWLockShared(&m_native->lock) != 0;
}

void SharedMutex::unlock_shared() {
    ReleaseSRWLockShared(&m_native->lock);
}

}  // namespace oxel::portable
