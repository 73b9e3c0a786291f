// The progress of a manual scan, as the report sink receives it.
#pragma once

#include <cstdint>

#include "platform/WString.h"
#include "platform/abi/DataHandle.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/Status.h"

namespace oxel {

/// Progress is counted in hundredths of a percent.
inline constexpr std::uint16_t PROGRESS_COMPLETE = 10000;

/// Who reports (the top byte), on what kind of object (the middle two), and a sub-state.
enum class ScanState : std::uint32_t {
    None = 0,
    TrojanCleanup = 0x02'000B'01,
    Process = 0x03'000F'01,
    BootSector = 0x04'000F'00,
    File = 0x05'000F'01,
    Spyware = 0x06'000C'00,
    StartOrEnd = 0x08'0029'00,
    Memory = 0x0A'000F'01,
    Cobra = 0x0B'0054'01,
    Viper = 0x0B'0056'01,
};

/// The middle two bytes of a ScanState.
enum class NoticeKind : std::uint16_t {
    CleanupItem = 11,
    SpywareItem = 12,
    ObjectScanned = 15,
    CobraObject = 84,
};

constexpr NoticeKind KindOf(ScanState state) {
    return static_cast<NoticeKind>(static_cast<std::uint32_t>(state) >> 8);
}

struct ScanProgress {
    std::uint16_t progress = 0;
    std::uint16_t previousProgress = 0;  ///< Before the latest notice.
    std::uint32_t scannedCount = 0;
    std::uint32_t addedCount = 0;  ///< The detections.
    WString currentObject;
    ScanState scanState = ScanState::None;
    std::uint64_t countedFiles = 0;
    std::uint64_t countStep = 0;    ///< The files that make one step of progress; 0 acts as 1.
    std::uint64_t objectCount = 0;  ///< The objects of every kind.
    std::uint16_t upperBound = 0;
    Status returnCode = {};
};

/// The data id of the record in a progress report's message.
inline constexpr MessageId MSG_ID_SCAN_PROGRESS = 0x100E2;

/// The record's items. The 16-bit and 64-bit numbers travel as blobs.
enum ScanProgressField : MessageId {
    PROGRESS_FIELD_PROGRESS = 1,
    PROGRESS_FIELD_SCANNED_COUNT = 2,
    PROGRESS_FIELD_ADDED_COUNT = 3,
    PROGRESS_FIELD_CURRENT_OBJECT = 4,
    PROGRESS_FIELD_PREVIOUS_PROGRESS = 5,
    PROGRESS_FIELD_SCAN_STATE = 6,
    PROGRESS_FIELD_RETURN_CODE = 7,
    PROGRESS_FIELD_COUNTED_FILES = 8,
    PROGRESS_FIELD_COUNT_STEP = 9,
    PROGRESS_FIELD_OBJECT_COUNT = 10,
    PROGRESS_FIELD_UPPER_BOUND = 11,
};

/// A progress report's context points to one of these for the length of the call; the sink reads whose it is there.
struct ProgressReportContext {
    char trackingId[GUID_TEXT_SIZE] = {};
};

}  // namespace oxel
