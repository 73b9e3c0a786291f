// The file hashes that records carry.
#pragma once

#include <array>
#include <cstdint>

namespace oxel {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

}  // namespace oxel
