// The configuration service's commands, and the message in which a batch of settings travels to it and back.
#pragma once

#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"

namespace oxel {

// In and out are each an OXEL_DataHandleWrapper: the request, and the reply that the service fills.
inline constexpr CommandId CMD_CONFIG_BATCH_QUERY = 0x2011;
inline constexpr CommandId CMD_CONFIG_BATCH_SUBMIT = 0x2012;  ///< For a batch that holds at least one submit.

// Requests, replies and change events share one layout:
//
//   MSG_ID_CONFIG_BATCH
//     MSG_ID_CONFIG_MODE
//     MSG_ID_REQUEST_HEADER
//     MSG_ID_CONFIG_COMMAND, one for each key, ascending
//       MSG_ID_CONFIG_COMMAND_TYPE, MSG_ID_CONFIG_KEY, MSG_ID_CONFIG_STATUS, MSG_ID_CONFIG_VALUE_TYPE
//       MSG_ID_CONFIG_VALUE, a message that holds the item MSG_ID_CONFIG_VALUE
inline constexpr MessageId MSG_ID_CONFIG_BATCH = 0x70001;
inline constexpr MessageId MSG_ID_CONFIG_COMMAND = 0x70002;
inline constexpr MessageId MSG_ID_CONFIG_MODE = 0x70003;
inline constexpr MessageId MSG_ID_CONFIG_KEY = 0x70004;
inline constexpr MessageId MSG_ID_CONFIG_VALUE = 0x70005;
inline constexpr MessageId MSG_ID_CONFIG_COMMAND_TYPE = 0x70006;
inline constexpr MessageId MSG_ID_CONFIG_VALUE_TYPE = 0x70007;
inline constexpr MessageId MSG_ID_CONFIG_STATUS = 0x70008;

/// Whose settings a batch is about.
enum class ConfigMode : uint32_t {
    None = 0,
    Context = 1,  ///< Those of the scan context that the request header names.
    System = 2,   ///< The system-wide ones; the request header is all zero.
};

/// The service knows the types from 1 to 6; this module creates only these two.
enum ConfigCommandType : uint32_t {
    CONFIG_COMMAND_NONE = 0,
    CONFIG_COMMAND_SUBMIT = 2,
    CONFIG_COMMAND_QUERY = 4,  ///< Its value goes out as a placeholder of the wanted type.
    CONFIG_COMMAND_LAST = 6,
};

/// Bool and the 32-bit types travel as integer items, the other integers as little-endian blobs.
enum ConfigValueType : int32_t {
    CONFIG_VALUE_NONE = 0,
    CONFIG_VALUE_COMPLEX = 1,  ///< The item is the data id of a message that is nested beside it.
    CONFIG_VALUE_BOOL = 2,
    CONFIG_VALUE_CHAR = 3,
    CONFIG_VALUE_INT16 = 4,
    CONFIG_VALUE_INT32 = 5,
    CONFIG_VALUE_INT64 = 6,
    CONFIG_VALUE_UINT8 = 7,
    CONFIG_VALUE_UINT16 = 8,
    CONFIG_VALUE_UINT32 = 9,
    CONFIG_VALUE_UINT64 = 10,
    CONFIG_VALUE_WSTR = 11,
};

}  // namespace oxel
