// Finds out when the product was installed.
#pragma once

#include <cstdint>

namespace oxel {

/// In seconds since 1970: from the registry, or else the creation time of the install folder, or else 0.
std::uint64_t LoadInstallTime();

}  // namespace oxel
