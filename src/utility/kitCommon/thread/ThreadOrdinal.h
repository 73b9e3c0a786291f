// For data that is spread over cache lines by thread, so that the threads do not contend for one.
#pragma once

#include <atomic>
#include <cstddef>

namespace oxel {

inline constexpr std::size_t CACHE_LINE_SIZE = 64;

/// Numbers the threads from 0, in the order in which they first ask.
inline std::size_t ThreadOrdinal() {
    static std::atomic<std::size_t> threadsSeen = 0;
    thread_local const std::size_t ordinal = threadsSeen++;
    return ordinal;
}

}  // namespace oxel
