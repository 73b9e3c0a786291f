// Reads and writes the first sector of a drive through the raw file access. Less than the whole sector is a failure.
#pragma once

#include <cstdint>

#include "handlers/boot/BootTemplates.h"
#include "platform/PluginInterfaceClass.h"

namespace oxel {

inline bool IsDriveLetter(std::uint16_t drive) {
    return drive >= 'A' && drive <= 'Z';
}

// `drive` is a letter, for that volume's boot sector, or a physical disk's number, for its master boot record.
Status GetDiskData(const PluginInterfaceClass* lfa, std::uint16_t drive, BootRecord& sector);
Status SetDiskData(const PluginInterfaceClass* lfa, std::uint16_t drive, const BootRecord& sector);

}  // namespace oxel
