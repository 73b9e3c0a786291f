// The value by which the message-buffer library names a message.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oxel {

/// The data id of a message, or the name id of an item in one. A nested message is an item named by its data id.
using MessageId = std::uint32_t;

/// The unsigned item that opens most nested records; 0 in all that the module writes.
inline constexpr MessageId MSG_ID_RESULT = 0x20001;

/// Opaque to the module. It owns nothing by itself: `OXEL_DataHandleWrapper` is its owner.
struct DataHandle {
    std::uint32_t tag = 0;
    std::uint64_t data = 0;
};
static_assert(sizeof(DataHandle) == 16 && offsetof(DataHandle, data) == 8);

[[nodiscard]] constexpr bool IsNullDataHandle(const DataHandle& handle) noexcept {
    return handle.tag == 0 && handle.data == 0;
}

}  // namespace oxel
