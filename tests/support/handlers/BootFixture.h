// The module with a disk image behind a hard disk and a floppy, and an engine that looks at sectors.
#pragma once

#include <string>

#include "support/DiskImage.h"
#include "support/ScanFixture.h"

namespace oxel::test {

inline constexpr BootTarget HARD_DISK{0x80, TEXT('D'), BootItemKind::KnownRecordType, 2, true};
inline constexpr BootTarget FLOPPY{'A', TEXT('A'), BootItemKind::KnownRecordType, 2, false};

/// Two sectors in which every field is junk, with a marker where the program would be.
inline std::string InfectedDisk() {
    return std::string(1024, '\x77').replace(200, 6, "marked");
}

class BootFixture : public ScanFixture {
protected:
    BootFixture() {
        Engine().On<KoraBootScanRequest, Status>(CMD_KORA_ENG_SCAN_BOOT_SECTOR, [](auto& in, Status& verdict) {
            const std::string sector(in.sector, in.sector + in.sectorSize);
            verdict = Status{sector.find(MARKER) != std::string::npos ? 0x200F0032U : 0x200F0000U};
            SetFieldText(in.result->detectionName, TEXT("Test_Boot_Marker"));
            return OXEL_SUCCESS;
        });
    }

    /// The sectors of both drives, in the test's own folder.
    const WString IMAGE = Own(TEXT("disk.img"));

private:
    DiskImage m_disk{IMAGE, TEXT('A')};
};

}  // namespace oxel::test
