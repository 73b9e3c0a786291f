// The common scan cache, which remembers the files that some scan of the platform has found clean.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

/// In: the wide path itself. No out. `OXEL_COMMON_CACHE_HIT` means that the file needs no scan.
inline constexpr CommandId CMD_QUERY_COMMON_SCAN_CACHE = 0x23500001;

}  // namespace oxel
