#include "Fifo.h"

// Its named pipes live in a file system of their own, which no folder lists.
bool oxel::test::MakeFifo(const std::filesystem::path& /*path*/) {
    return false;
}
