// For data that is spread over cache lines by thread, so that the threads do not contend for one.
#pragma once

#include <atomic>
#include <cstddef>

namespace oxel {

inline constexpr std::size_t CACHE_LINE_SIZE = 64;

/// Numbers the threads from 0, in the order in which they first ask.
inline std::size_t ThreadOrdinal() {
    // Numbered from 1 within, so that a constant 0 can mean "not yet": then the thread-local needs no initialiser
    // of its own, and taking it costs one look-up of the thread's storage instead of two.
    static std::atomic<std::size_t> threadsSeen = 0;
    thread_local std::size_t ordinal = 0;
    if (ordinal == 0) {
        ordinal = ++threadsSeen;
    }
    return ordinal - 1;
}

}  // namespace oxel
