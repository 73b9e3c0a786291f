// The digests that the system-information sibling gives of a file, by the system's own cryptography.
#pragma once

#include <cstdint>
#include <span>

namespace oxel::standin {

enum class DigestKind : std::uint8_t { Md5, Sha1, Sha256 };

/// Writes the digest of `bytes` to `result`, which has room for it. False when the system cannot make one.
[[nodiscard]] bool Digest(DigestKind kind, std::span<const std::uint8_t> bytes, std::uint8_t* result);

}  // namespace oxel::standin
