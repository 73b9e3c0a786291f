// What a request to open a file asks for.
#pragma once

#include <cstdint>

namespace oxel {

/// Not bools: a peer may say yes with any non-zero byte.
struct FileAccessFlags {
    std::uint8_t read = 0;
    std::uint8_t write = 0;
    std::uint8_t execute = 0;
    std::uint8_t remove = 0;
};
static_assert(sizeof(FileAccessFlags) == 4);

}  // namespace oxel
