/*
 * Starts each rebuilt record as a copy of a built-in template and carries over from the infected
 * sector only the byte ranges that describe the disk, so everything outside them is the
 * template's. For a boot sector, the numbers in the infected one decide whether its parameter
 * block is kept, the template's own block stays, or nothing is returned. The checks are made on
 * the infected sector alone, and the caller's copy is not changed.
 */
#include "handlers/boot/RebuildSector.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>

namespace oxel {
namespace {

struct Field {
    std::size_t offset;
    std::size_t size;
};

// Of a master boot record.
constexpr Field DISK_SIGNATURE{440, 6};
// Ends at byte 510, so the two closing bytes of the sector stay those of the template.
constexpr Field PARTITION_TABLE{446, 64};

// Of a volume's boot sector.
constexpr Field OEM_NAME{3, 8};
// Bytes 11 to 61, which include the number fields below; the OEM name in front of them is not
// carried over.
constexpr Field PARAMETER_BLOCK{11, 51};
constexpr Field BYTES_PER_SECTOR{11, 2};
constexpr Field SECTORS_PER_CLUSTER{13, 1};
constexpr Field RESERVED_SECTORS{14, 2};
constexpr Field FAT_COUNT{16, 1};
constexpr Field ROOT_ENTRIES{17, 2};
constexpr Field SMALL_SECTOR_COUNT{19, 2};
constexpr Field MEDIA{21, 1};
constexpr Field SECTORS_PER_FAT{22, 2};
constexpr Field LARGE_SECTOR_COUNT{32, 4};
constexpr Field FAT32_TYPE_NAME{82, 8};

constexpr std::uint32_t SMALLEST_SECTOR = 512;
constexpr std::uint32_t LARGEST_SECTOR = 4096;
constexpr std::uint32_t LOWEST_MEDIA_BYTE = 0xF0;

/// Numbers are little-endian.
std::uint32_t NumberAt(const BootRecord& sector, Field field) {
    std::uint32_t number = 0;
    // Goes from the last byte to the first, as the last is the highest: 00 02 gives 2, then 2 *
    // 256 + 0 = 512.
    for (std::size_t index = field.size; index-- > 0;) {
        number = number << 8 | sector[field.offset + index];
    }
    return number;
}

std::string_view TextAt(const BootRecord& sector, Field field) {
    return {reinterpret_cast<const char*>(&sector[field.offset]), field.size};
}

void Keep(Field field, const BootRecord& infected, BootRecord& rebuilt) {
    std::copy_n(&infected[field.offset], field.size, &rebuilt[field.offset]);
}

bool HasGeometry(const BootRecord& sector) {
    const std::uint32_t sectorSize = NumberAt(sector, BYTES_PER_SECTOR);
    // Zero has no single bit set, so a wiped field fails here as well.
    return std::has_single_bit(sectorSize) && sectorSize >= SMALLEST_SECTOR && sectorSize <= LARGEST_SECTOR &&
           std::has_single_bit(NumberAt(sector, SECTORS_PER_CLUSTER));
}

bool IsFat12Or16(const BootRecord& sector) {
    const auto isSet = [&](Field field) { return NumberAt(sector, field) != 0; };
    // FAT32 and NTFS leave the root entries and the small FAT size at zero, and so do not pass.
    return HasGeometry(sector) && isSet(RESERVED_SECTORS) && isSet(FAT_COUNT) && isSet(ROOT_ENTRIES) &&
           isSet(SECTORS_PER_FAT) && (isSet(SMALL_SECTOR_COUNT) || isSet(LARGE_SECTOR_COUNT)) &&
           NumberAt(sector, MEDIA) >= LOWEST_MEDIA_BYTE;
}

/// A virus may have overwritten the name, so FAT32 and NTFS are also known by having no small FAT.
bool IsNewerFileSystem(const BootRecord& sector) {
    const std::string_view name = TextAt(sector, OEM_NAME);
    return name == "NTFS    " || name == "EXFAT   " || TextAt(sector, FAT32_TYPE_NAME) == "FAT32   " ||
           (HasGeometry(sector) && NumberAt(sector, SECTORS_PER_FAT) == 0);
}

}  // namespace

BootRecord RebuildMbr(const BootRecord& infected) {
    BootRecord rebuilt = MbrTemplate;
    Keep(DISK_SIGNATURE, infected, rebuilt);
    Keep(PARTITION_TABLE, infected, rebuilt);
    return rebuilt;
}

std::optional<BootRecord> RebuildBootSector(const BootRecord& infected) {
    BootRecord rebuilt = BootSectorTemplate;
    // Asked first, so a sector with sound FAT12 or FAT16 numbers keeps its block whatever its OEM
    // name says.
    if (IsFat12Or16(infected)) {
        Keep(PARAMETER_BLOCK, infected, rebuilt);
    } else if (IsNewerFileSystem(infected)) {
        return std::nullopt;
    }
    return rebuilt;
}

}  // namespace oxel
