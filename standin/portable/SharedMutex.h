// A reader/writer lock for the stand-ins, on either system.
#pragma once

#include <memory>

namespace oxel::portable {

/// `std::shared_mutex` on Linux. On Windows it is the system's slim lock: there the runtime's `std::shared_mutex`
/// leaves two handles behind each time one that was locked is destroyed. It meets the same requirements, so
/// `std::shared_lock`, `std::unique_lock` and `std::scoped_lock` take it. Not recursive.
class SharedMutex {
public:
    SharedMutex();
    ~SharedMutex();
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

}  // namespace oxel::portable
