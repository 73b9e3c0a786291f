// The SHA-1 of an open file's content.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "utility/kitCommon/hash/HashContext.h"
#include "utility/kitCommon/io/OxelIo.h"

namespace oxel {

/// Hashes the next `size` bytes of a `CLFAIoObject` or `CLFAIoHandleObject`, or as many as it has. Gives nothing when
/// a read fails.
template <typename File>
std::optional<Sha1Digest> HashFileContent(File& file, std::uint32_t size) {
    HashContext hash;
    std::array<std::uint8_t, 4096> piece;
    for (std::uint32_t left = size; left > 0;) {
        const std::uint32_t bytesRead = file.read(std::min<std::uint32_t>(left, piece.size()), piece.data());
        if (bytesRead == 0) {
            break;
        }
        if (bytesRead == IO_FAILED || !hash.Update(piece.data(), bytesRead)) {
            return std::nullopt;
        }
        left -= bytesRead;
    }
    return hash.Final();
}

}  // namespace oxel
