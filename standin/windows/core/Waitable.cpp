#include "standin/windows/core/Waitable.h"

namespace oxel::standin {

void Waitable::Signal() {
    const std::scoped_lock lock(m_mutex);
    if (m_manualReset) {
        m_signalled = true;
    }
    for (const auto [waiter, index] : m_waiting) {
        if (waiter->Offer(index, [] { return true; }) && !m_manualReset) {
            return;
        }
    }
    if (!m_manualReset) {
        m_signalled = true;
    }
}

std::optional<std::size_t> Waitable::WaitAny(std::span<Waitable* const> objects, Timeout timeout) {
    // Each object is watched before the next is looked at, so of two signals in a row the first one wins.
    Waiter waiter;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        objects[index]->Enlist(waiter, index);
    }
    waiter.Block(timeout);
    for (Waitable* object : objects) {
        object->Delist(waiter);
    }
    return waiter.Result();  // Only now: a signal handed over after the deadline must not be lost.
}

bool Waitable::Wait(Timeout timeout) {
    if (TryAcquire()) {
        return true;
    }
    Waitable* const self = this;
    return timeout.milliseconds != 0 && WaitAny({&self, 1}, timeout);
}

void Waitable::Enlist(Waiter& waiter, std::size_t index) {
    const std::scoped_lock lock(m_mutex);
    if (!waiter.Offer(index, [this] { return TryAcquire(); })) {
        m_waiting.push_back({&waiter, index});
    }
}

void Waitable::Delist(const Waiter& waiter) {
    const std::scoped_lock lock(m_mutex);
    std::erase_if(m_waiting, [&](const Entry& entry) { return entry.waiter == &waiter; });
}

}  // namespace oxel::standin
