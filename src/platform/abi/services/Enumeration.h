// The enumeration sibling's one command: a JSON request goes in, and one JSON object comes back for each item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WString.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// In: the terminated wide text of the request. Out: an EnumCallbackSlot, valid until the call returns.
inline constexpr CommandId CMD_ENUM_REQUEST = 0;

struct EnumCallbackSlot {
    /// Called for each item, during the command. Its status tells the sibling whether to go on, skip or stop.
    Status (*onRecord)(const WCHAR* json, void* context) = nullptr;
    void* context = nullptr;
    uint64_t reserved = 0;
};
static_assert(sizeof(EnumCallbackSlot) == 24 && offsetof(EnumCallbackSlot, context) == 8 &&
              offsetof(EnumCallbackSlot, reserved) == 16);

}  // namespace oxel
