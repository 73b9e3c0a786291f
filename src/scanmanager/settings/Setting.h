// The building blocks that let many scanning threads read settings while one thread changes them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <shared_mutex>

#include "utility/kitCommon/thread/SharedMutex.h"
#include "utility/kitCommon/thread/ThreadOrdinal.h"

namespace oxel {

/// A number or switch that reads and assigns like a plain variable. A read is one ordinary load, so readers never
/// contend. Settings are independent of each other: nothing else is published by storing one.
template <class T>
class Setting {
public:
    constexpr explicit Setting(T initial) : m_value(initial) {}

    T Get() const { return m_value.load(std::memory_order_relaxed); }
    operator T() const { return Get(); }  // NOLINT(google-explicit-constructor)

    Setting& operator=(T value) {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }

    /// Stores the other's value, so that a whole set of defaults can be assigned over settings that are being read.
    Setting& operator=(const Setting& other) { return *this = other.Get(); }

private:
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> m_value;
};

/// A reader/writer lock for data that is read on every file access and hardly ever written. Readers of a plain
/// `SharedMutex` all write to its one cache line; here each thread reads under a stripe of its own, and only a writer
/// visits them all.
class StripedSharedMutex {
public:
    void lock();
    void unlock();

    /// The lock that the calling thread takes shared.
    SharedMutex& ReaderStripe() { return m_stripes[ThreadOrdinal() % STRIPE_COUNT].mutex; }

private:
    static constexpr size_t STRIPE_COUNT = 16;

    struct alignas(CACHE_LINE_SIZE) Stripe {
        SharedMutex mutex;
    };
    std::array<Stripe, STRIPE_COUNT> m_stripes;
};

/// Points to shared data and holds its lock shared for as long as it lives. Keep it short-lived: a configuration change
/// waits for it. Never hold it across a scan, and never take a second view of the same data inside it.
template <class T>
class [[nodiscard]] SharedView {
public:
    SharedView(const T& data, SharedMutex& mutex) : m_lock(mutex), m_data(&data) {}

    const T& operator*() const { return *m_data; }
    const T* operator->() const { return m_data; }

private:
    std::shared_lock<SharedMutex> m_lock;
    const T* m_data;
};

}  // namespace oxel
