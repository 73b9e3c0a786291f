// The virus-scan engine's own table of what to do with each category of threat.
#pragma once

#include <cstdint>

#include "platform/abi/Status.h"
#include "platform/abi/detection/ActionCode.h"

namespace oxel {

struct ParamStartScan;

enum class ActionCategory : uint32_t {
    Unknown = 0,
    Virus = 100,
    Spyware = 101,
    Cookie = 102,  ///< No row has it, so cookies are always deleted.
    Trojan = 103,
    Packer = 104,
    Generic = 105,
    Other = 106,
};

/// Sets `action` to the table's action for the category, and to `Delete` when the table has none or cannot be had.
Status LoadActiveActionTable(const ParamStartScan& param, ActionCategory category, ActionCode& action);

}  // namespace oxel
