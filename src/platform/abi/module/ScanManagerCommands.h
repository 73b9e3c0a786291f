// The commands that the scan manager accepts, with their blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FixedText.h"
#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/Status.h"
#include "platform/abi/module/AccessEvent.h"

namespace oxel {

// Registered with the command registry, for the product's front end. In: a TrackingCommand.
inline constexpr CommandId CMD_SCAN_MANAGER_STOP = 0x2047;
inline constexpr CommandId CMD_SCAN_MANAGER_PAUSE = 0x2048;
inline constexpr CommandId CMD_SCAN_MANAGER_RESUME = 0x2049;
inline constexpr CommandId CMD_SCAN_MANAGER_SET_PRIORITY = 0x2058;
/// Registered too. In: not read, but not null. Out: a CommandReply.
inline constexpr CommandId CMD_SCAN_MANAGER_METRICS_REPORT = 0x21800001;

/// In: a ParamScanManagerStartScan. Returns when the scan has ended.
inline constexpr CommandId CMD_SCAN_MANAGER_START_SCAN = 0x12173;
// The ids under which siblings send stop, pause and resume.
inline constexpr CommandId NOTIFY_ID_SCAN_MANAGER_STOP = 0x12174;
inline constexpr CommandId NOTIFY_ID_SCAN_MANAGER_PAUSE = 0x12175;
inline constexpr CommandId NOTIFY_ID_SCAN_MANAGER_RESUME = 0x12176;
/// In: a ProgressIncrement.
inline constexpr CommandId CMD_SCAN_MANAGER_ADD_PROGRESS = 0x12177;
/// In: a wide path.
inline constexpr CommandId CMD_SCAN_MANAGER_CHECK_SNAREGATE = 0x1217D;
/// In: a wide path. Out: a bool.
inline constexpr CommandId CMD_SCAN_MANAGER_IS_IN_OFFLINE_QUEUE = 0x12182;
inline constexpr CommandId NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE = 0x12183;
/// In: a RemoteDriveQuery.
inline constexpr CommandId CMD_SCAN_MANAGER_CHECK_REMOTE_DRIVE = 0x12184;
/// In: a RawEvent.
inline constexpr CommandId CMD_SCAN_MANAGER_CHECK_FOLDER_ATTRIBUTE = 0x12185;
/// In: a wide path. Out: null, or a 32-bit word for the kind of exclusion that matched.
inline constexpr CommandId CMD_SCAN_MANAGER_CHECK_EXCLUSION = 0x12186;
/// In: a SuspiciousXdrItem.
inline constexpr CommandId CMD_SCAN_MANAGER_SUSPICIOUS_XDR = 0x12187;
/// In: the TaskRecord of an observed file event. Out: a Status, which is the real answer.
inline constexpr CommandId NOTIFY_ID_ON_ACCESS_EVENT = 24105;

/// Two bytes, in the message of CMD_SCAN_MANAGER_SET_PRIORITY.
inline constexpr MessageId MSG_ID_PRIORITY_LEVEL = 0x2070F;

/// Addresses a running manual scan. It resembles a TaskRecord, but its fields lie elsewhere.
struct TrackingCommand {
    ScanRequestHeader header;
    std::byte reserved[8] = {};
    char trackingId[GUID_TEXT_SIZE] = {};
    DataHandle message = {};  ///< Borrowed from the sender.
    std::byte reserved1[8] = {};

    std::string_view TrackingId() const { return FieldText(trackingId); }
};
static_assert(sizeof(TrackingCommand) == 992);
static_assert(offsetof(TrackingCommand, trackingId) == 924 && offsetof(TrackingCommand, message) == 968);

/// Adds detections that a sibling found to a manual scan's count.
struct ProgressIncrement {
    const char* trackingId = nullptr;
    std::uint32_t value = 0;
};

/// The "out" block of a registered command.
struct CommandReply {
    std::byte reserved0[48] = {};
    Status status = {};
    DataHandle message = {};  ///< The caller's to destroy.
    std::byte reserved1[8] = {};
};
static_assert(sizeof(CommandReply) == 80);
static_assert(offsetof(CommandReply, status) == 48 && offsetof(CommandReply, message) == 56);

}  // namespace oxel
