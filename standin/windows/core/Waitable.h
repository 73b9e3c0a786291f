// Objects that a thread can wait for. For the stand-in's own sources.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "standin/windows/core/HandleTable.h"
#include "standin/windows/core/Waiter.h"

namespace oxel::standin {

/// A signal is handed straight to the threads that wait, so a reset right after it cannot make them miss it.
class Waitable : public KernelObject {
public:
    explicit Waitable(bool manualReset = true, bool signalled = false)
        : m_manualReset(manualReset), m_signalled(signalled) {}

    void Signal();
    void Clear() { m_signalled = false; }

    /// A wait of no length; takes no lock.
    bool TryAcquire() { return m_manualReset ? m_signalled.load() : m_signalled.exchange(false); }

    /// The index of the object that ended the wait; none at the deadline.
    static std::optional<std::size_t> WaitAny(std::span<Waitable* const> objects, Timeout timeout);

    bool Wait(Timeout timeout);

private:
    struct Entry {
        Waiter* waiter;
        std::size_t index;
    };

    void Enlist(Waiter& waiter, std::size_t index);
    void Delist(const Waiter& waiter);

    const bool m_manualReset;
    std::atomic<bool> m_signalled;
    std::mutex m_mutex;  // Taken before a waiter's own lock.
    std::vector<Entry> m_waiting;
};

}  // namespace oxel::standin
