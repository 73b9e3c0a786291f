// The lock that guards the module's shared maps and lists.
#pragma once

#include <windows.h>

#include <atomic>

namespace oxel {

/// A critical section: its owner may take it again. Despite its name it holds no event. Use with `std::scoped_lock`.
/// It is the system's slim lock with an owner and a depth: the runtime's recursive mutex on Windows keeps an event from
/// the first time that two threads meet on it, and leaves it open when it is destroyed.
class CLockEvent {
public:
    CLockEvent() = default;
    CLockEvent(const CLockEvent&) = delete;
    CLockEvent& operator=(const CLockEvent&) = delete;

    void lock() {
        const DWORD self = GetCurrentThreadId();
        // Only this thread ever stores its own id, so it reads it back only while it holds the lock.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        AcquireSRWLockExclusive(&m_lock);
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void unlock() {
        if (--m_depth == 0) {
            m_owner.store(NO_OWNER, std::memory_order_relaxed);
            ReleaseSRWLockExclusive(&m_lock);
        }
    }

private:
    static constexpr DWORD NO_OWNER = 0;  ///< No thread has the id 0.

    SRWLOCK m_lock = SRWLOCK_INIT;
    std::atomic<DWORD> m_owner{NO_OWNER};
    unsigned m_depth = 0;
};

}  // namespace oxel
