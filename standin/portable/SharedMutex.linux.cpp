/*
 * Forwards each call to a std::shared_mutex held behind a pointer, so the header names no system
 * type.
 */
#include "standin/portable/SharedMutex.h"

#include <shared_mutex>

namespace oxel::portable {

struct SharedMutex::Native {
    std::shared_mutex mutex;
};

SharedMutex::SharedMutex() : m_native(std::make_unique<Native>()) {}
// Defaulted here, where Native is complete: the unique_ptr cannot delete an incomplete type.
SharedMutex::~SharedMutex() = default;

void SharedMutex::lock() {
    m_native->mutex.lock();
}

bool SharedMutex::try_lock() {
    return m_native->mutex.try_lock();
}

void SharedMutex::unlock() {
    m_native->mutex.unlock();
}

void SharedMutex::lock_shared() {
    m_native->mutex.lock_shared();
}

bool SharedMutex::try_lock_shared() {
    return m_native->mutex.try_lock_shared();
}

void SharedMutex::unlock_shared() {
    m_native->mutex.unlock_shared();
}

}  // namespace oxel::portable
