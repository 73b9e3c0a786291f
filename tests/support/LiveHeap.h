// What the process's allocations hold at this moment, as each system counts it.
#pragma once

#include <cstddef>

namespace oxel::test {

/// The bytes of the blocks that are allocated and not yet freed, without the allocator's own overhead.
std::size_t LiveHeapBytes();

}  // namespace oxel::test
