// The task manager, which raises a task when it is due.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

/// In: a wrapper of a message with MSG_ID_REGISTER_COMMAND_ID, MSG_ID_MODULE_ID and MSG_ID_INTERFACE_ID.
inline constexpr CommandId CMD_REGISTER_TASK_HANDLER = 34097;
/// In: a TaskRecord, which the task manager copies and later sends, under its command, to that command's handler.
inline constexpr CommandId CMD_ADD_TASK = 34102;

}  // namespace oxel
