// The two flows that start scans, and what the module asks of them. The rescan commands are in TaskRecord.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// To the manual-scan flow. In: a TaskRecord.
inline constexpr CommandId CMD_MANUAL_FLOW_SCAN_BOOT_VIRUS = 24106;

/// To the real-time flow: the verdict on an access, ahead of the scan's end. In: a RealtimeScanResult.
inline constexpr CommandId CMD_RTFLOW_SCAN_RESULT = 24124;

struct RealtimeScanResult {
    const WCHAR* path = nullptr;
    std::uint32_t reserved = 0;
    Status result{};
};
static_assert(sizeof(RealtimeScanResult) == 16);

/// To the real-time flow: scan a file later that cannot be opened now. In: a TaskRecord.
inline constexpr CommandId CMD_REALTIME_FLOW_ADD_DEFER_SCAN_TASK = 24133;

// Its message describes the access, with ID_DATA_FILE_PATH, MSG_ID_SCAN_DRIVE_KIND, the caller's ids and these.
inline constexpr MessageId MSG_ID_DEFER_PROCESS_NAME = 0x20259;
inline constexpr MessageId MSG_ID_DEFER_ACCESS_TYPE = 0x201F4;
inline constexpr MessageId MSG_ID_DEFER_DESIRED_ACCESS = 0x20B3F;
inline constexpr MessageId MSG_ID_DEFER_SHARE_ACCESS = 0x20B40;
inline constexpr MessageId MSG_ID_DEFER_EVENT_ID = 0x1C0001;
inline constexpr MessageId MSG_ID_DEFER_EVENT_FLAGS = 0x1C0002;
inline constexpr MessageId MSG_ID_DEFER_SID_LENGTH = 0x1C0003;
inline constexpr MessageId MSG_ID_DEFER_SID = 0x1C0004;
inline constexpr MessageId MSG_ID_DEFER_SHARE_NAME = 0x1C0005;
inline constexpr MessageId MSG_ID_DEFER_SHARE_NAME_LENGTH = 0x1C0006;
inline constexpr MessageId MSG_ID_DEFER_CLIENT_ADDRESS_LENGTH = 0x1C0007;
inline constexpr MessageId MSG_ID_DEFER_CLIENT_ADDRESS = 0x1C0008;
inline constexpr MessageId MSG_ID_DEFER_TIME = 0x1C0009;

}  // namespace oxel
