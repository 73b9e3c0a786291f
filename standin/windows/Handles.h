// Lets a test see whether handles leak.
#pragma once

#include <cstddef>

namespace oxel::standin {

/// How many handles of any kind are open in this process: files, events, threads, keys, hashes and the rest.
std::size_t OpenHandleCount();

}  // namespace oxel::standin
