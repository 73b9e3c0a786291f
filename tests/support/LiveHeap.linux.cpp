#include "support/LiveHeap.h"

#include <malloc.h>

// Null without a sanitizer. With one, its quarantine would hide any growth in the size of the process.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

std::size_t oxel::test::LiveHeapBytes() {
    return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : mallinfo2().uordblks;
}
