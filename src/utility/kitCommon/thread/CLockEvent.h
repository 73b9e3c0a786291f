// The lock that guards the module's shared maps and lists.
#pragma once

#include <mutex>

namespace oxel {

/// A critical section: its owner may take it again. Despite its name it holds no event. Use with `std::scoped_lock`.
class CLockEvent {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

}  // namespace oxel
