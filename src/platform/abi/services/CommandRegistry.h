// The host's command registry, which routes the front end's commands to the module that registered them.
#pragma once

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// In: a wrapper of a message with the three items below.
inline constexpr CommandId CMD_REGISTER_COMMANDS = 14099;
inline constexpr CommandId CMD_UNREGISTER_COMMANDS = 14100;

// Unsigned items. The event processor and the task manager take registrations in the same words.
inline constexpr MessageId MSG_ID_REGISTER_COMMAND_ID = 0x2012C;  ///< One item for each command.
inline constexpr MessageId MSG_ID_MODULE_ID = 0x207D1;
inline constexpr MessageId MSG_ID_INTERFACE_ID = 0x207D2;

}  // namespace oxel
