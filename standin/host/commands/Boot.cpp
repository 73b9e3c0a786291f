/*
 * Scans the boot record of one image file by presenting the image as a drive. RunBoot resolves the
 * first operand, Attach chooses between a partitioned disk and a single volume, and the resulting
 * BootTarget goes to the module as one manual scan. The image is attached and introduced to the
 * report before that scan starts.
 */
#include <algorithm>
#include <bit>
#include <cstddef>
#include <fstream>

#include "standin/host/Machine.h"
#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"

namespace oxel::standin {
namespace {

constexpr WCHAR IMAGE_LETTER = TEXT('A');
constexpr std::uint32_t REBUILDABLE_RECORD_TYPE = 2;
constexpr std::uintmax_t FLOPPY_SIZE = 1'474'560;

#pragma pack(push, 1)
struct PartitionEntry {
    std::uint8_t bootFlag;
    std::uint8_t firstAddress[3];
    std::uint8_t type;
    std::uint8_t lastAddress[3];
    std::uint32_t firstSector;
    std::uint32_t sectorCount;
};

/// The fields of both kinds of boot record that tell them apart.
struct FirstSector {
    std::uint8_t jump[3];
    char oemName[8];
    std::uint16_t bytesPerSector;
    std::uint8_t sectorsPerCluster;
    std::uint8_t program[432];
    PartitionEntry partitions[4];
    std::uint16_t bootSignature;
};
#pragma pack(pop)
// Holds only while packed: 3 + 8 + 2 + 1 + 432 = 446, then four entries of 16 bytes and a
// signature of 2 make 512.
static_assert(sizeof(FirstSector) == 512 && offsetof(FirstSector, partitions) == 446);

// Boot flags may only be 0x00 or 0x80: 0x81 leaves 1 after the mask and rules the table out. A
// zeroed sector passes that test, so some entry must also have a type, a start and a length.
bool HasPartitions(const FirstSector& sector) {
    constexpr std::uint8_t BOOTABLE = 0x80;
    return std::ranges::all_of(sector.partitions,
                               [](const auto& entry) { return (entry.bootFlag & ~BOOTABLE) == 0; }) &&
           std::ranges::any_of(sector.partitions, [](const auto& entry) {
               return entry.type != 0 && entry.firstSector != 0 && entry.sectorCount != 0;
           });
}

bool DescribesVolume(const FirstSector& sector) {
    const unsigned sectorSize = sector.bytesPerSector;
    // exFAT keeps zeros where other volumes have their sector size, so it is known by name.
    // Otherwise 512 bytes with 8 sectors per cluster passes, while a zero in either field fails.
    return FieldText(sector.oemName) == "EXFAT   " || (sectorSize >= sizeof sector && std::has_single_bit(sectorSize) &&
                                                       std::has_single_bit(sector.sectorsPerCluster));
}

/// In doubt an image is a partitioned disk, since the rebuild of that keeps what may be a partition table.
bool IsOneVolume(const std::filesystem::path& image) {
    // Bytes that a short or unreadable file does not supply stay zero.
    FirstSector sector{};
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(&sector), sizeof sector);
    std::error_code unknown;
    // A partition table outweighs the other signs, even at floppy size. If the size is unknown,
    // file_size gives the largest uintmax_t, which does not match, so the image counts as
    // partitioned.
    return !HasPartitions(sector) && (DescribesVolume(sector) || file_size(image, unknown) == FLOPPY_SIZE);
}

/// Makes the image a drive. Without `clean` it is of a kind that the module opens for reading only and never rebuilds.
BootTarget Attach(const Target& image, bool clean) {
    BootTarget drive{.driveLetter = IMAGE_LETTER,
                     .kind = clean ? BootItemKind::KnownRecordType : BootItemKind::OtherRecord,
                     .recordType = REBUILDABLE_RECORD_TYPE,
                     .isPartitioned = !clean || !IsOneVolume(image.path)};
    if (drive.isPartitioned) {
        AttachDiskImage(image.path);
        drive.driveNumber = FIRST_PHYSICAL_DRIVE;
    } else {
        AttachVolumeImage(IMAGE_LETTER, image.path);
        drive.driveNumber = IMAGE_LETTER;
    }
    return drive;
}

}  // namespace

void RunBoot(Session& session) {
    Report& report = session.report;
    Target image = ResolveTarget(session.options.operands.front());
    if (!image.problem.empty() || image.isFolder) {
        report.Error(image.given, OXEL_ERR_OPEN_FAILED,
                     "not scanned: " + (image.isFolder ? "a folder, not a file" : image.problem));
        return;
    }
    ScanData item;
    item.type = ScanType::Boot;
    item.boot = Attach(image, session.options.cleanBootRecord);
    // The report knows the image as A: even when it is attached as a physical disk.
    image.windowsPath = {IMAGE_LETTER, TEXT(':')};
    report.Introduce(image);

    const Status status = session.stop.Requested() ? OXEL_MANUAL_SCAN_STOPPED : session.platform.Manual().Scan(item);
    if (status == OXEL_MANUAL_SCAN_STOPPED) {
        report.Error(image.given, status, "not scanned: stopped");
    } else if (Failed(status)) {
        report.Error(image.given, status,
                     status == OXEL_ERR_READ_SECTOR ? "not scanned: its first sector cannot be read"
                                                    : "not scanned: the scan failed");
    } else if (report.Counts().detected == 0) {
        report.OnObjectDone(true);  // no sibling hears of a clean boot record
    }
}

}  // namespace oxel::standin
