// The platform's task: what a scan is started for, and what the task manager and the scan flows are asked to run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FixedText.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/services/EventProcessor.h"

namespace oxel {

/// Names the real-time scan context, and the scans that run on its behalf.
inline constexpr std::string_view REALTIME_TRACKING_ID = "00000002-0001-0000-0000-000000000001";
/// Shared by all offline rescans, which are never tracked as scans of their own.
inline constexpr std::string_view OFFLINE_RESCAN_TRACKING_ID = "00000002-0006-0000-0000-000000000001";
/// Of the task that runs an aggressive scan.
inline constexpr std::string_view AGGRESSIVE_SCAN_TRACKING_ID = "00000002-0007-0000-0000-000000000001";
/// The ids of the contexts that the product creates for its users begin with this.
inline constexpr std::string_view OXEL_PRODUCT_CONTEXT_PREFIX = "00000003";

// The commands of the two kinds of rescan task, which the manual-scan flow runs.
inline constexpr CommandId CMD_MANUAL_FLOW_RESCAN_FILE = 124097;
inline constexpr CommandId CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE = 124098;

// The items of a task's message.
inline constexpr MessageId MSG_ID_CONTEXT_OVERRIDE = 0x20516;  ///< Narrow text: replaces the header's context id.
inline constexpr MessageId MSG_ID_SCAN_PATH = 0x20962;         ///< Wide text, one item for each path.
inline constexpr MessageId MSG_ID_SCAN_TYPE = 0x209C5;         ///< Signed: a ScanType.
inline constexpr MessageId ID_DATA_SCAN_TRIGGER = 0x209C6;     ///< Signed: a ScanTrigger.
inline constexpr MessageId MSG_ID_SCAN_DRIVE_KIND = 0x209C7;   ///< Of a deferred scan: its DeviceType.
inline constexpr MessageId MSG_ID_SCAN_OPTION_WORD = 0x209C8;  ///< A rescan has it, as 0, when its origin had it.
inline constexpr MessageId MSG_ID_LFA_MODE = 0x209C9;          ///< How the engine opens the files.
inline constexpr MessageId MSG_ID_SCAN_JOB_TYPE = 0x209CA;     ///< Of a rescan: the counted flag of the failed object.
inline constexpr MessageId MSG_ID_CALLER_PID = 0x20A60;
inline constexpr MessageId MSG_ID_CALLER_TID = 0x20AF8;
inline constexpr MessageId ID_DATA_THREAT_NAME = 0x20BBB;         ///< Wide text.
inline constexpr MessageId ID_DATA_FILE_PATH = 0x20BBE;           ///< Wide text.
inline constexpr MessageId MSG_ID_REQUEST_ID = 0x20BC1;           ///< Narrow text, a GUID.
inline constexpr MessageId MSG_ID_ORIGINAL_SCAN_FLOW = 0x190001;  ///< Signed: the RequestKind that was deferred.

/// Why the module, or a sibling, asked for a scan.
enum class ScanTrigger : std::int32_t {
    None = 0,
    BootScan = 7,
    CloudRescan = 8,
    CleanOneDetection = 11,
};

/// The unit of a task's due time.
using TaskTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// The due time that lies `delay` from now.
constexpr std::int64_t DueIn(TaskTicks delay) {
    return -delay.count();
}

/// The group of the tasks that the manual-scan flow runs.
inline constexpr std::uint16_t TASK_GROUP_MANUAL_SCAN = 1001;

/// A copy shares the message with its original, and borrows the same event records.
struct TaskRecord {
    ScanRequestHeader header;
    std::uint32_t reserved0 = 0;
    CommandId command = 0;  ///< The command with which the task is raised.
    std::uint16_t group = 0;
    std::uint16_t priority = 0;
    char trackingId[GUID_TEXT_SIZE] = {};  ///< Empty for a request that has none.
    OXEL_DataHandleWrapper message;
    PlatformEvent event;
    std::int64_t dueTime = 0;
    bool raisedByModule = false;

    std::string_view TrackingId() const { return FieldText(trackingId); }
    std::string_view ContextId() const { return FieldText(header.ContextId); }

    /// Whether the task repeats a scan whose cloud query failed.
    bool IsRescan() const {
        return command == CMD_MANUAL_FLOW_RESCAN_FILE || command == CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE;
    }
    bool HasOfflineRescanId() const { return TrackingId() == OFFLINE_RESCAN_TRACKING_ID; }

    /// Whether a manual task reports a start and an end and is throttled, as no rescan is.
    bool IsScanOfItsOwn() const { return !IsRescan() && !HasOfflineRescanId(); }
};
static_assert(sizeof(TaskRecord) == 1296);
static_assert(offsetof(TaskRecord, reserved0) == 916 && offsetof(TaskRecord, command) == 920);
static_assert(offsetof(TaskRecord, group) == 924 && offsetof(TaskRecord, priority) == 926);
static_assert(offsetof(TaskRecord, trackingId) == 928 && offsetof(TaskRecord, message) == 968);
static_assert(offsetof(TaskRecord, event) == 1008 && offsetof(TaskRecord, event.report) == 1040);
static_assert(offsetof(TaskRecord, event.pOxel_Raw_Event) == 1056 && offsetof(TaskRecord, event.rawEventSize) == 1064);
static_assert(offsetof(TaskRecord, dueTime) == 1280 && offsetof(TaskRecord, raisedByModule) == 1288);

}  // namespace oxel
