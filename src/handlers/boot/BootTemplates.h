// The two built-in programs from which an infected boot record is rebuilt. Their source is in loaders/.
#pragma once

#include <array>
#include <cstdint>

namespace oxel {

using BootRecord = std::array<std::uint8_t, 512>;

/// A master boot record with a zero disk signature and an empty partition table.
extern const BootRecord MbrTemplate;

/// A FAT boot sector with the parameter block of a 1.44 MB floppy disk.
extern const BootRecord BootSectorTemplate;

}  // namespace oxel
