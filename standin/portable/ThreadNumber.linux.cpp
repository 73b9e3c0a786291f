/*
 * Numbers threads from 0 in the order of their first call, with one shared atomic counter, and
 * keeps each number in a thread_local.
 */
#include "standin/portable/ThreadNumber.h"

#include <atomic>

namespace oxel::portable {

std::size_t CurrentThreadNumber() noexcept {
    static std::atomic<std::size_t> threads = 0;
    thread_local const std::size_t number = threads.fetch_add(1, std::memory_order_relaxed);
    return number;
}

}  // namespace oxel::portable
