// The host's interface organizer, through which every sibling plug-in is reached, and the siblings' ids.
#pragma once

#include <cstdint>

#include "platform/abi/Status.h"

namespace oxel {

/// Names a sibling interface. Passed by value it is one 64-bit word with the group in its low half.
struct InterfaceId {
    std::uint32_t group = 0;
    std::uint32_t id = 0;

    friend constexpr bool operator==(InterfaceId, InterfaceId) noexcept = default;
};
static_assert(sizeof(InterfaceId) == 8);

using InterfaceHandle = void*;

/// The number of a command. Each sibling has numbers of its own, declared beside its records.
using CommandId = std::uint32_t;

/// The host's table of operations. It outlives the module and may be called from any thread.
struct PluginInterfaceOrganizer {
    /// Null when the sibling is not available.
    InterfaceHandle (*QueryInterface)(PluginInterfaceOrganizer* self, InterfaceId id) = nullptr;
    /// Also called with the null handle of a failed query.
    void (*Release)(PluginInterfaceOrganizer* self, InterfaceHandle handle) = nullptr;
    Status (*CallFunc)(PluginInterfaceOrganizer* self, InterfaceHandle handle, CommandId command, void* in,
                       void* out) = nullptr;
};
static_assert(sizeof(PluginInterfaceOrganizer) == 24);

inline constexpr InterfaceId ID_INTERFACE_COMMAND_REGISTRY{2, 21};
inline constexpr InterfaceId ID_INTERFACE_EVENT_PROCESSOR{3, 31};
inline constexpr InterfaceId ID_INTERFACE_TASK_MANAGER{4, 41};
inline constexpr InterfaceId ID_INTERFACE_CONFIG_MANAGER{5, 51};
inline constexpr InterfaceId ID_INTERFACE_REPORT{6, 61};
inline constexpr InterfaceId ID_INTERFACE_ACTION_MANAGER{10, 101};
inline constexpr InterfaceId ID_INTERFACE_SCAN_MANAGER{11, 111};
inline constexpr InterfaceId ID_INTERFACE_KORA_ENGINE{10000, 100001};
inline constexpr InterfaceId ID_INTERFACE_KORAX{10000, 100002};
inline constexpr InterfaceId ID_INTERFACE_PELO_ENGINE{10001, 100011};
inline constexpr InterfaceId ID_INTERFACE_RVE_ENGINE{10002, 100021};
inline constexpr InterfaceId ID_INTERFACE_RAMPART_ENGINE{10004, 100041};
inline constexpr InterfaceId ID_INTERFACE_QVREP_CS{10005, 100053};
inline constexpr InterfaceId ID_INTERFACE_SKYQ{10008, 100081};
inline constexpr InterfaceId ID_INTERFACE_KRB_ENGINE{10012, 100121};
inline constexpr InterfaceId ID_INTERFACE_IO_PLUGIN{10013, 100131};
inline constexpr InterfaceId ID_INTERFACE_LFA{20001, 200011};
inline constexpr InterfaceId ID_INTERFACE_QVDAL_PROVIDER{20017, 200171};
inline constexpr InterfaceId ID_INTERFACE_REALTIME_FLOW{30000, 300001};
inline constexpr InterfaceId ID_INTERFACE_MANUAL_SCAN_FLOW{30001, 300011};
inline constexpr InterfaceId ID_INTERFACE_MEMORY_SCAN_PEER{30004, 300041};
inline constexpr InterfaceId ID_INTERFACE_COMMON_SCAN_CACHE{30006, 300061};
inline constexpr InterfaceId ID_INTERFACE_DEEP_SCAN_QUEUE{30008, 300082};
inline constexpr InterfaceId ID_INTERFACE_ENUM{40001, 400011};
inline constexpr InterfaceId ID_INTERFACE_KIT_SYSINFO{40002, 400021};

}  // namespace oxel
