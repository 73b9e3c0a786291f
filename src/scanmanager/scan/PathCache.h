// A set of lower-cased paths that scans on different threads share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/WString.h"

namespace oxel {

class PathCache {
public:
    explicit PathCache(std::size_t capacity = SIZE_MAX) : m_capacity(capacity) {}

    /// False when the cache is full.
    bool Insert(WString path) {
        std::scoped_lock lock(m_mutex);
        if (m_paths.size() >= m_capacity) {
            return false;
        }
        m_paths.insert(std::move(path));
        m_isEmpty = false;
        return true;
    }

    bool Contains(WStringView path) const {
        std::scoped_lock lock(m_mutex);
        return m_paths.contains(path);
    }

    /// Takes no lock when there is nothing to clear, as after nearly every real-time scan.
    void Clear() {
        if (!m_isEmpty) {
            std::scoped_lock lock(m_mutex);
            m_paths.clear();
            m_isEmpty = true;
        }
    }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::set<WString, std::less<>> m_paths;
    std::atomic<bool> m_isEmpty = true;
};

}  // namespace oxel
