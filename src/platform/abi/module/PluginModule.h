// The module as its host sees it: its identity, its ten exports and the notifications that it answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/Status.h"

namespace oxel {

inline constexpr std::uint32_t SCAN_MANAGER_MODULE_ID = 11;
inline constexpr std::uint32_t SCAN_MANAGER_INTERFACE_ID = 111;

struct ModuleVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t buildHigh = 0;  ///< The upper half, for those who take the build as 64 bits.
};
static_assert(sizeof(ModuleVersion) == 16);

inline constexpr ModuleVersion SCAN_MANAGER_VERSION{.major = 6, .minor = 6, .build = 6777};

enum class Notification : std::uint32_t {
    Stop = 4104,
    Pause = 4105,
    Start = 4106,
    Resume = 4107,
    QueryModuleRecords = 4108,
    QueryModuleInfo = 4109,
    Idle = 4116,
    Shutdown = 4117,  ///< The machine shuts down: a stop that scans the boot sectors first.
    ScanManagerStart = 74097,
    ScanManagerStop = 74098,
};

struct NotificationData {
    std::uint64_t reserved = 0;
    DataHandle reply = {};  ///< The host's; the answer to a query is put into it.
};
static_assert(offsetof(NotificationData, reply) == 8);

// The data ids of the answers to the two queries.
inline constexpr MessageId MSG_ID_MODULE_RECORD_LIST = 0x10017;
inline constexpr MessageId MSG_ID_MODULE_INFO = 0x10018;

}  // namespace oxel

// The host calls Initialize, PostInitialize and OnNotify(Start); then CallFunc, from any number of threads; then
// OnNotify(Stop), PreUninitialize and Uninitialize. It overlaps Initialize and Uninitialize with no other call.
extern "C" {
oxel::Status Plugin_Interface_Initialize(oxel::PluginInterfaceOrganizer* organizer) noexcept;
oxel::Status Plugin_Interface_PostInitialize() noexcept;
oxel::Status Plugin_Interface_OnNotify(oxel::Notification id, void* unused, oxel::NotificationData* data) noexcept;
oxel::Status Plugin_Interface_CallFunc(void* object, oxel::CommandId command, void* in, void* out) noexcept;
void* Plugin_Interface_QueryInterface(std::uint32_t interfaceId) noexcept;
void Plugin_Interface_Release(void* object) noexcept;
std::uint32_t Plugin_Interface_GetModuleID() noexcept;
void Plugin_Interface_GetModuleVersion(oxel::ModuleVersion* version) noexcept;
oxel::Status Plugin_Interface_PreUninitialize() noexcept;
oxel::Status Plugin_Interface_Uninitialize() noexcept;
}
