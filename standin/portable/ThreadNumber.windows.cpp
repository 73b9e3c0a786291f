#include "standin/portable/ThreadNumber.h"

#include <windows.h>

namespace oxel::portable {

// Thread ids are multiples of four.
std::size_t CurrentThreadNumber() noexcept {
    return GetCurrentThreadId() >> 2;
}

}  // namespace oxel::portable
