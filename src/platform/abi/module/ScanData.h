// One item of a scan request: what to scan, and the place for its verdict.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/Status.h"

namespace oxel {

struct TaskRecord;

/// The kind of an item, which selects its handler. Each is one bit, and an item has exactly one.
enum class ScanType : std::uint32_t {
    None = 0,
    VulnerabilityAssessment = 0x1,
    Trojan = 0x2,
    Process = 0x4,
    Boot = 0x8,
    File = 0x10,
    Spyware = 0x20,
    PolicyEnforcement = 0x40,
    Driver = 0x80,  ///< Has no handler.
    Memory = 0x100,
    Cobra = 0x200,
    Viper = 0x400,
    AmsiBuffer = 0x800,
    ProcessMemory = 0x1000,
};

enum class FileScanOption : std::uint8_t {
    ScanByHandle = 0x1,        ///< Of a real-time item.
    NoDrivePreparation = 0x1,  ///< Of a manual item.
    Recurse = 0x2,
    Autorun = 0x4,  ///< Scans the autorun locations in place of the locator.
};

/// What a manual item's locator turned out to name.
enum class LocatorKind : std::uint32_t {
    Folder = 0,
    File = 1,
    Unreadable = 3,
};

struct FileTarget {
    HANDLE handle = nullptr;  ///< The open file, with FileScanOption::ScanByHandle.
    Flags<FileScanOption> options;
    std::byte reserved[7] = {};
    LocatorKind locatorKind = LocatorKind::Folder;
    WCHAR wszWildCard[260] = {};  ///< Empty, or the pattern that file names must match.
    std::uint32_t itemFlag = 0;   ///< Of a rescan: 1 when the failed scan had counted the file.
};

/// Of a memory or process-memory item. A real-time memory item has its image path in the locator.
struct ProcessTarget {
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    WCHAR imagePath[260] = {};
    char eventId[GUID_TEXT_SIZE] = {};
    char detectionSource[33] = {};
    WCHAR scanLabel[128] = {};
};

enum class BootItemKind : std::uint32_t {
    None = 0,
    KnownRecordType = 2,  ///< The boot-record type says what the sector holds.
    OtherRecord = 3,
};

inline constexpr std::uint16_t FIRST_PHYSICAL_DRIVE = 0x80;

struct BootTarget {
    std::uint16_t driveNumber = 0;  ///< 'A' to 'Z', or 0x80 + n for physical disk n.
    WCHAR driveLetter = 0;          ///< Names the drive in texts.
    BootItemKind kind = BootItemKind::None;
    std::uint32_t recordType = 0;
    bool isPartitioned = false;
    std::byte reserved[7] = {};
};
static_assert(sizeof(BootTarget) == 20);

/// A larger buffer is refused.
inline constexpr std::uint32_t MAX_AMSI_BUFFER_SIZE = 0x2000000;

struct AmsiTarget {
    const void* buffer = nullptr;
    std::uint32_t size = 0;
};

enum class ScanItemFlag : std::uint32_t {
    ArchiveMemberReported = 0x1,
    NetworkDrive = 0x2,
    Encrypted = 0x4,
    FileType7 = 0x8,            ///< The engine took the file for its type 7.
    JournalScan = 0x8000'0000,  ///< The change journal may stand in for a walk of the drive.
};

struct ScanData {
    ScanData() : unused{} {}

    ScanType type = ScanType::None;
    const WCHAR* locator = nullptr;  ///< A path, or whatever else names the item's target.
    union {
        std::byte unused[856];
        FileTarget file;
        ProcessTarget process;
        BootTarget boot;
        AmsiTarget amsi;
        TaskRecord* pemTask;
    };
    Status status = {};                    ///< The verdict, for the requester.
    std::uint16_t progressUpperBound = 0;  ///< The scan's progress when this item ends, in hundredths of a percent.
    Flags<ScanItemFlag> flags;
};
static_assert(sizeof(ScanData) == 888 && offsetof(ScanData, locator) == 8);
static_assert(offsetof(ScanData, file.options) == 24 && offsetof(ScanData, file.locatorKind) == 32);
static_assert(offsetof(ScanData, status) == 872 && offsetof(ScanData, progressUpperBound) == 876);
static_assert(offsetof(ScanData, flags) == 880);

}  // namespace oxel
