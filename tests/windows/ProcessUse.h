// What this process holds that a library could leave behind when it is freed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace oxel::test {

struct ProcessUse {
    int threads = 0;
    std::size_t handles = 0;
    std::uint64_t committedBytes = 0;
};

/// The threads from a Toolhelp snapshot, the handles by asking for each value, and the commit charge.
ProcessUse MeasureProcess();

}  // namespace oxel::test
