// The provider of the QVDAL library, which is kept initialised while the scan manager runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/Organizer.h"

namespace oxel {

/// In: null. Out: a QvdalFunctionTable.
inline constexpr CommandId CMD_GET_QVDAL_FUNC_TABLE = 0x24300001;

#pragma pack(push, 4)
struct QvdalFunctionTable {
    std::uint32_t header[3] = {};
    std::uint32_t (*initialize)() = nullptr;
    void (*uninitialize)() = nullptr;
    void* otherEntries[32] = {};  ///< Room for the entries that the module does not call.
};
#pragma pack(pop)
static_assert(offsetof(QvdalFunctionTable, initialize) == 12 && offsetof(QvdalFunctionTable, uninitialize) == 20);

}  // namespace oxel
