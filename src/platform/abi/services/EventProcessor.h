// The event processor: its commands, the events that the module observes or posts, and the record that carries one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/module/AccessEvent.h"

namespace oxel {

/// In: a wrapper of a message with MSG_ID_EVENT_ID, MSG_ID_MODULE_ID and MSG_ID_INTERFACE_ID.
inline constexpr CommandId CMD_REGISTER_EVENT = 24099;
inline constexpr CommandId CMD_UNREGISTER_EVENT = 24100;
/// In: a PlatformEvent. Observers receive it under this command or one of the next two.
inline constexpr CommandId CMD_POST_EVENT = 24101;
inline constexpr CommandId CMD_SEND_EVENT = 24102;
inline constexpr CommandId CMD_BROADCAST_EVENT = 24103;
/// In: a 32-bit event or report id. Out: a bool, whether anybody listens for it.
inline constexpr CommandId CMD_IS_EVENT_WANTED = 24104;

inline constexpr std::uint32_t EVENT_ID_SKYQ_ONLINE_STATE = 114097;
inline constexpr std::uint32_t EVENT_ID_SCAN_CONFIG_CHANGE = 0x40016001;
inline constexpr std::uint32_t EVENT_ID_SYSTEM_CONFIG_CHANGE = 0x40016002;
inline constexpr std::uint32_t OXEL_EVENT_ID_PRODUCT_READY = 0x1000200D;
inline constexpr std::uint32_t OXEL_EVENT_ID_POWER_STATE_CHANGE = 0x1000200E;
inline constexpr std::uint32_t OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL = 0x30028001;
inline constexpr std::uint32_t OXEL_EVENT_ID_PURGE = 0x5002D000;

/// Posted when the engine has cleaned a file. Its message holds the path.
inline constexpr std::uint32_t EVENT_ID_FILE_CLEANED = 0x30027200;
inline constexpr MessageId MSG_ID_CLEANED_FILE_PATH = 0x20259;

inline constexpr MessageId MSG_ID_EVENT_ID = 0x2070E;
/// The data id of the message that registers for EVENT_ID_SKYQ_ONLINE_STATE.
inline constexpr MessageId MSG_ID_SKYQ_EVENT_REGISTRATION = 0x10012;

// The message of OXEL_EVENT_ID_POWER_STATE_CHANGE holds one nested record.
inline constexpr MessageId MSG_ID_POWER_STATE = 0x10127;
inline constexpr MessageId MSG_ID_POWER_STATE_COUNT = 0x20A3E;
inline constexpr MessageId MSG_ID_POWER_STATE_BITS = 0x20A94;

enum class PowerStateFlag : std::uint32_t {
    Suspend = 0x2,
    ResumeEnd = 0x8,
    AffectsOnAccessScan = 0x20000,
};

/// One event. It travels alone to the event's observers, and inside the task that it gave rise to.
struct PlatformEvent {
    std::uint32_t eventId = 0;
    std::byte reserved0[12] = {};
    DataHandle message = {};  ///< Borrowed from the sender; may be the null handle.
    EventReport* report = nullptr;
    std::byte reserved1[8] = {};
    RawEvent* pOxel_Raw_Event = nullptr;
    std::uint32_t rawEventSize = 0;
    std::byte reserved2[212] = {};
};
static_assert(sizeof(PlatformEvent) == 272 && offsetof(PlatformEvent, message) == 16);

}  // namespace oxel
