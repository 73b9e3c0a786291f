// The request that starts a scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/abi/Flags.h"
#include "platform/abi/module/ScanData.h"
#include "platform/abi/module/TaskRecord.h"

namespace oxel {

enum class RequestKind : std::uint32_t {
    None = 0,
    Manual = 1,
    Realtime = 2,        ///< Of a file, a buffer or a process's memory.
    RealtimeMemory = 3,  ///< The memory scan of one process.
};

enum class ManualScanMode : std::uint32_t {
    Plain = 0,
    Full = 1,   ///< May use the change journal.
    Quick = 2,  ///< Scans each file once, whichever items name it.
    RightClick = 3,
    // In these two, as in a quick scan, files are a small part of the work.
    Light = 5,
    LightScheduled = 6,
};

enum class ScanFlag : std::uint32_t {
    AggressiveScan = 0x8,
    CollectCobraTargets = 0x800,
    AssignNoAction = 0x1000,
    SkipVisitedPaths = 0x2000,
    Deferred = 0x10000,             ///< The access is over; the file could not be opened at the time.
    RecordMarkA = 0x20000,          ///< Copied into the detection record, for the action manager.
    PlainOpen = 0x40000,            ///< Selects raw-file-access mode 1.
    RecordMarkB = 0x80000,          ///< Copied into the detection record, for the action manager.
    ReportAllResources = 0x100000,  ///< Reports on every member and in every pass; implies SkipVisitedPaths.
    CheckWhiteParent = 0x200000,
    NoHashOfCleanObjects = 0x400000,
    AllowLargeFiles = 0x800000,
};
using ScanFlags = Flags<ScanFlag>;

// The priority levels of a manual scan. Other values run the scan's thread at normal priority.
inline constexpr std::uint16_t SCAN_PRIORITY_UNCHANGED = 0;
inline constexpr std::uint16_t SCAN_PRIORITY_LOW = 1;
inline constexpr std::uint16_t SCAN_PRIORITY_MEDIUM = 3;
inline constexpr std::uint16_t SCAN_PRIORITY_HIGH = 5;

/// Handed through to the engine; a real-time file scan leaves the engine's answer in it.
struct PassThroughRecord {
    std::uint32_t result = 0;
};

/// The "in" block of CMD_SCAN_MANAGER_START_SCAN.
struct ParamScanManagerStartScan {
    TaskRecord* task = nullptr;
    RequestKind kind = RequestKind::None;
    ManualScanMode mode = ManualScanMode::Plain;
    ScanData* ppScanData = nullptr;  ///< An array of itemCount items.
    std::int32_t itemCount = 0;
    bool updatesFileEstimate = false;  ///< The files counted become the estimate of a full scan.
    std::uint16_t priorityLevel = SCAN_PRIORITY_UNCHANGED;
    PassThroughRecord* passThrough = nullptr;
    ScanFlags uiScanFlags;
    std::uint64_t userToken = 0;  ///< Whose autorun locations are meant.
    std::uint64_t handlerOutput = 0;

    std::span<ScanData> Items() const {
        return {ppScanData, ppScanData && itemCount > 0 ? static_cast<std::size_t>(itemCount) : 0};
    }
};
static_assert(sizeof(ParamScanManagerStartScan) == 64);
static_assert(offsetof(ParamScanManagerStartScan, kind) == 8 && offsetof(ParamScanManagerStartScan, mode) == 12);
static_assert(offsetof(ParamScanManagerStartScan, ppScanData) == 16);
static_assert(offsetof(ParamScanManagerStartScan, itemCount) == 24);
static_assert(offsetof(ParamScanManagerStartScan, updatesFileEstimate) == 28);
static_assert(offsetof(ParamScanManagerStartScan, priorityLevel) == 30);
static_assert(offsetof(ParamScanManagerStartScan, passThrough) == 32);
static_assert(offsetof(ParamScanManagerStartScan, uiScanFlags) == 40);
static_assert(offsetof(ParamScanManagerStartScan, userToken) == 48);
static_assert(offsetof(ParamScanManagerStartScan, handlerOutput) == 56);

}  // namespace oxel
