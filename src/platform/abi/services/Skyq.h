// The cloud-assisted scan service, of which the module asks only its scan mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/ScanRequestHeader.h"

namespace oxel {

/// In: a SkyqRequest. Out: a CommandReply whose message holds a record MSG_ID_SKYQ_SCAN_MODE_INFO.
inline constexpr CommandId CMD_SKYQ_QUERY_SCAN_MODE = 0x22400005;

inline constexpr MessageId MSG_ID_SKYQ_SCAN_MODE_INFO = 0x100DF;
inline constexpr MessageId MSG_ID_SKYQ_SCAN_MODE = 0xD0001;

/// In any mode but this one the cloud answers queries.
inline constexpr std::uint32_t SKYQ_SCAN_MODE_OFFLINE = 1;

struct SkyqRequest {
    ScanRequestHeader header;
    CommandId command = CMD_SKYQ_QUERY_SCAN_MODE;
    std::uint32_t version = 1;
};
static_assert(sizeof(SkyqRequest) == 924 && offsetof(SkyqRequest, command) == 916);

}  // namespace oxel
