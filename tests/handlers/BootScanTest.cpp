/*
 * Scans boot sectors that lie in an image file and checks what is written back and what is
 * reported. ScanDisk writes the image anew, scans it as the given drive and keeps the item's
 * status apart from the returned one, because the two can differ. The image read afterwards shows
 * whether the sector was rebuilt. Reported actions pile up within a test, so LastAction picks the
 * newest and needs at least one to be there.
 */
#include <algorithm>
#include <string>

#include "handlers/boot/BootTemplates.h"
#include "standin/windows/Faults.h"
#include "support/StandinOnly.h"
#include "support/handlers/BootFixture.h"

namespace oxel::test {
namespace {

using namespace std::string_literals;

/// Bytes 11 to 35 of a 32 MB FAT16 volume.
const std::string FAT16_GEOMETRY = "\0\2\4\4\0\2\0\2\0\0\xF8\x40\0\x20\0\4\0\0\0\0\0\0\0\1\0"s;

std::string BytesOf(const BootRecord& record) {
    return {record.begin(), record.end()};
}

class BootScan : public BootFixture {
protected:
    BootScan() { StartModule(); }

    Status ScanDisk(const BootTarget& drive, const std::string& content) {
        MakeFile(IMAGE, content);
        ScanTask task = ScanTask::Manual(ScanType::Boot);
        task.Item().boot = drive;
        const Status status = Scan(task);
        m_itemStatus = task.Item().status;
        return status;
    }

    SeenAction LastAction() { return ActionManager().Actions().At(ActionManager().Actions().Size() - 1); }

    Status m_itemStatus{};
};

TEST_F(BootScan, CleanSectorIsLeftAloneAndNotReported) {
    // Two sectors of 512 bytes, so that a write behind the first one would be noticed as well.
    const std::string disk(1024, 'x');
    for (const BootTarget& drive : {HARD_DISK, FLOPPY}) {
        EXPECT_EQ(ScanDisk(drive, disk), OXEL_SUCCESS);
        EXPECT_EQ(m_itemStatus, OXEL_SUCCESS);
        EXPECT_EQ(ContentOf(IMAGE), disk);
    }
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);
    // The count belongs to the last scan and is not a sum over both drives.
    EXPECT_EQ(LastProgress().scannedCount, 1u);
}

TEST_F(BootScan, RebuiltMbrKeepsSignatureAndPartitions) {
    const std::string disk = InfectedDisk();
    EXPECT_EQ(ScanDisk(HARD_DISK, disk), OXEL_SUCCESS);
    // Code comes from the template and data from the disk: bytes 0 to 439 are new, the 70 bytes
    // from 440 to 509 keep the disk signature and the partition table, 510 and 511 are the boot
    // signature, and the sectors from 512 on are untouched. Losing the 70 bytes would lose the
    // partitions.
    EXPECT_EQ(ContentOf(IMAGE),
              BytesOf(MbrTemplate).substr(0, 440) + disk.substr(440, 70) + "\x55\xAA" + disk.substr(512));

    const SeenAction seen = LastAction();
    EXPECT_EQ(seen.path, TEXT("D:"));
    EXPECT_EQ(seen.name, TEXT("Test_Boot_Marker"));
    EXPECT_EQ(seen.record.threat.type, ThreatType{107});
    EXPECT_EQ(seen.record.resource.deviceType, DeviceType{0x10});
    EXPECT_EQ(seen.record.resource.nType, ResourceType{7});
    const ActionResult& result = seen.record.result;
    EXPECT_EQ(result.nPreviousAction, ActionCode{15});
    EXPECT_EQ(result.nPreviousActionResult, Status{0x200F0032});
    EXPECT_EQ(result.nAction, ActionCode{3});
    EXPECT_EQ(result.nActionResult, OXEL_SUCCESS);
    EXPECT_EQ(result.nSuggestedAction, ActionCode{15});
}

TEST_F(BootScan, RebuiltBootSectorKeepsAValidParameterBlock) {
    const std::string fat16 = InfectedDisk().replace(11, FAT16_GEOMETRY.size(), FAT16_GEOMETRY);
    EXPECT_EQ(ScanDisk(FLOPPY, fat16), OXEL_SUCCESS);
    // Bytes 11 to 61, which are 51 bytes, are carried over from the old sector; they describe the
    // volume, which could not be mounted with the template's values.
    EXPECT_EQ(ContentOf(IMAGE), BytesOf(BootSectorTemplate).replace(11, 51, fat16, 11, 51) + fat16.substr(512));

    // Without the FAT16 geometry the old parameter block is not valid, so the template's own one
    // stays and the whole sector equals the template.
    EXPECT_EQ(ScanDisk(FLOPPY, InfectedDisk()), OXEL_SUCCESS);
    EXPECT_EQ(ContentOf(IMAGE).substr(0, 512), BytesOf(BootSectorTemplate));
}

TEST_F(BootScan, WhatCannotBeRebuiltIsReportedUnwritten) {
    // The first three are recognised by a name in the sector, the nameless one by its geometry.
    // The last two have an ordinary infected sector, and it is the kind or the type in the target
    // that rules out a rebuild.
    const struct {
        const char* name;
        BootTarget drive;
        std::string disk;
    } cases[] = {
        {"NTFS", FLOPPY, InfectedDisk().replace(3, 8, "NTFS    ")},
        {"exFAT", FLOPPY, InfectedDisk().replace(3, 8, "EXFAT   ")},
        {"FAT32", FLOPPY, InfectedDisk().replace(82, 8, "FAT32   ")},
        {"nameless FAT32", FLOPPY, InfectedDisk().replace(11, 13, "\0\2\x08\x20\0\2\0\0\0\0\xF8\0\0"s)},
        {"other kind", {0x80, TEXT('D'), BootItemKind{3}, 2, true}, InfectedDisk()},
        {"other type", {0x80, TEXT('D'), BootItemKind{2}, 12, true}, InfectedDisk()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ScanDisk(each.drive, each.disk), OXEL_SUCCESS);
        EXPECT_EQ(ContentOf(IMAGE), each.disk);
        EXPECT_EQ(LastAction().record.result.nActionResult, Status{0xE018000E});
    }
    EXPECT_EQ(ActionManager().Actions().Size(), std::size(cases));
}

TEST_F(BootScan, FailedWriteIsStillReported) {
    // The sector could be rebuilt but not stored, which has a status of its own, 0xE018000C,
    // beside the 0xE018000E for a sector that cannot be rebuilt.
    const standin::ScopedFault fault("WriteFile", ERROR_WRITE_FAULT);
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), OXEL_SUCCESS);
    EXPECT_EQ(LastAction().record.result.nActionResult, Status{0xE018000C});
}

TEST_F(BootScan, DetectionThatNobodyHearsOfFailsTheItem) {
    Organizer()->Remove(ID_INTERFACE_ACTION_MANAGER);
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), OXEL_SUCCESS);
    // The returned status does not show the loss of the report; the item's status does.
    EXPECT_EQ(m_itemStatus, Status{0xE0FF0010});
    EXPECT_TRUE(Log().Contains("Query action manager failed!!!", 5));
}

TEST_F(BootScan, UnreadSectorFailsTheScan) {
    // One byte short of a sector is already a failed read. The number 0x60 lies between the drive
    // letters and the hard disks, which start at 0x80.
    EXPECT_EQ(ScanDisk(HARD_DISK, std::string(511, 'x')), Status{0xE018000B});
    EXPECT_EQ(ScanDisk(FLOPPY, std::string(511, 'x')), Status{0xE018000B});
    EXPECT_EQ(ScanDisk({.driveNumber = 0x81, .isPartitioned = true}, InfectedDisk()), Status{0xE018000B});
    EXPECT_EQ(ScanDisk({.driveNumber = 0x60}, InfectedDisk()), Status{0xE018000B});
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_SCAN_BOOT_SECTOR), 0u);
}

TEST_F(BootScan, ItemWhoseFlagDisagreesWithItsDriveIsNeitherReadNorWritten) {
    // A rebuild picks its template by what the item claims to be, so a wrong flag would put the
    // wrong kind of sector on the drive. The item is therefore refused before the read.
    const BootTarget drives[] = {
        {0x80, TEXT('D'), BootItemKind::KnownRecordType, 2, false},  // a volume's sector over the disk's MBR
        {'A', TEXT('A'), BootItemKind::KnownRecordType, 2, true},    // an MBR over the volume's sector
    };
    for (const BootTarget& drive : drives) {
        EXPECT_EQ(ScanDisk(drive, InfectedDisk()), Status{0xE0FF0007});
        EXPECT_EQ(ContentOf(IMAGE), InfectedDisk());
    }
    EXPECT_EQ(Log().Count("does not fit the partitioned flag", 5), 2u);
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_SCAN_BOOT_SECTOR), 0u);
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);
}

TEST_F(BootScan, FailingOrMissingEngineFailsTheScan) {
    // Here the command succeeds and the error is in the verdict. The faults below are added
    // without undoing the earlier ones, and each hides those before it: the failing context wins
    // over the failing scan command, and the missing engine over both.
    Engine().On<KoraBootScanRequest, Status>(CMD_KORA_ENG_SCAN_BOOT_SECTOR, [](auto&, Status& verdict) {
        verdict = Status{0xE00F0011};
        return OXEL_SUCCESS;
    });
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), Status{0xE00F0011});
    Engine().Answer(CMD_KORA_ENG_SCAN_BOOT_SECTOR, Status{0xE00F0008});
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), Status{0xE00F0008});
    Engine().Answer(CMD_KORA_ENG_INITIALIZE_CONTEXT, Status{0xE00F0007});
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), Status{0xE00F0007});
    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(ScanDisk(HARD_DISK, InfectedDisk()), Status{0xE0FF0010});
    EXPECT_EQ(ContentOf(IMAGE), InfectedDisk());
}

}  // namespace
}  // namespace oxel::test
