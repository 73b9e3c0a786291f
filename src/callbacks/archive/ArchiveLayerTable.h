// The archive layers that the engine is inside, as its advanced file information tells them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/abi/engines/KoraAdvFileInfo.h"

namespace oxel {

struct ArchiveLayerEntry {
    std::uint16_t fileType = KORA_FILE_TYPE_UNKNOWN;
    std::uint16_t fileSubtype = KORA_FILE_TYPE_UNKNOWN;
    Flags<KoraExtractFlag> flags;
};

struct ArchiveLayerTable {
    static constexpr std::size_t RECORDED_LAYERS = 10;

    std::array<ArchiveLayerEntry, RECORDED_LAYERS> entries;  ///< Of the outermost layers.
    std::int32_t count = 0;          ///< The current layer, from 1. It goes on counting outside the entries.
    bool passwordProtected = false;  ///< An e-mail in the file has an attachment that needs a password.
};

}  // namespace oxel
