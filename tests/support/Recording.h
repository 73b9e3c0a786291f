// A list that any thread may add to, and that a test can read back and wait on.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace oxel::test {

/// Only a failing test waits this long.
inline constexpr std::chrono::seconds WAIT_LIMIT{30};

/// While one lives no recording grows, nor do their locks put threads in an order that would hide a race.
class RecordingPause {
public:
    RecordingPause() { s_isOn = true; }
    RecordingPause(const RecordingPause&) = delete;
    RecordingPause& operator=(const RecordingPause&) = delete;
    ~RecordingPause() { s_isOn = false; }

    [[nodiscard]] static bool IsOn() { return s_isOn.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<bool> s_isOn = false;
};

template <typename Item>
class Recording {
public:
    void Add(Item item) {
        if (RecordingPause::IsOn()) {
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
        m_added.notify_all();
    }

    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_items.clear();
    }

    [[nodiscard]] std::vector<Item> All() const {
        const std::lock_guard lock(m_mutex);
        return m_items;
    }

    /// Throws, and so fails the test, when there is no such item.
    [[nodiscard]] Item At(std::size_t index) const {
        const std::lock_guard lock(m_mutex);
        return m_items.at(index);
    }

    [[nodiscard]] std::size_t Size() const {
        const std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    [[nodiscard]] std::size_t CountIf(auto matches) const {
        const std::lock_guard lock(m_mutex);
        return std::ranges::count_if(m_items, matches);
    }

    /// Waits until `count` items have been added in all. False when they never come.
    [[nodiscard]] bool WaitFor(std::size_t count = 1) const {
        return WaitForMatch([](const Item&) { return true; }, count);
    }

    [[nodiscard]] bool WaitForMatch(auto matches, std::size_t count = 1) const {
        std::unique_lock lock(m_mutex);
        return m_added.wait_for(lock, WAIT_LIMIT, [&] {
            return static_cast<std::size_t>(std::ranges::count_if(m_items, matches)) >= count;
        });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<Item> m_items;
};

}  // namespace oxel::test
