// Makes a clean boot record from a built-in program and what describes the disk in the infected one.
#pragma once

#include <optional>

#include "handlers/boot/BootTemplates.h"

namespace oxel {

/// Keeps the disk signature and the partition table.
[[nodiscard]] BootRecord RebuildMbr(const BootRecord& infected);

/// Keeps the parameter block of a FAT12 or FAT16 volume; a sector that describes no volume any more becomes that of a
/// 1.44 MB floppy disk. Nothing for FAT32, exFAT and NTFS, which the built-in program would wreck.
[[nodiscard]] std::optional<BootRecord> RebuildBootSector(const BootRecord& infected);

}  // namespace oxel
