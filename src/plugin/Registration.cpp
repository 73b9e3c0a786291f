#include "plugin/Registration.h"

#include <array>

#include "platform/Log.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/module/PluginModule.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/services/CommandRegistry.h"
#include "platform/abi/services/EventProcessor.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/startup/ModuleAddress.h"

namespace oxel {
namespace {

constexpr std::array COMMANDS{CMD_SCAN_MANAGER_STOP, CMD_SCAN_MANAGER_PAUSE, CMD_SCAN_MANAGER_RESUME,
                              CMD_SCAN_MANAGER_SET_PRIORITY, CMD_SCAN_MANAGER_METRICS_REPORT};

/// Which failures of an event's change put the status in their log line.
enum class StatusInLog { Never, OnRegister, Always };

/// An event without which the module still works.
struct OptionalEvent {
    std::uint32_t id;
    const char* textInLog;
    StatusInLog status;
};

// The lines are the platform's own, and only some of them give the status.
constexpr std::array<OptionalEvent, 4> OPTIONAL_EVENTS{{
    {EVENT_ID_SYSTEM_CONFIG_CHANGE, " system config change command", StatusInLog::OnRegister},
    {EVENT_ID_SCAN_CONFIG_CHANGE, " scan config change command", StatusInLog::Never},
    {OXEL_EVENT_ID_POWER_STATE_CHANGE,
     " OXEL_EVENT_ID_POWER_STATE_CHANGE event notification. iRet = ", StatusInLog::Always},
    {OXEL_EVENT_ID_PRODUCT_READY, " product ready event", StatusInLog::Never},
}};

Status SendAsModule(PluginInterfaceOrganizer* organizer, InterfaceId sibling, CommandId command,
                    OXEL_DataHandleWrapper& message) {
    PutModuleAddress(message);
    return PluginInterfaceClass(organizer, sibling).CallFunc(command, &message);
}

Status ChangeCommands(PluginInterfaceOrganizer* organizer, bool registers) {
    OXEL_DataHandleWrapper message;
    for (const CommandId command : COMMANDS) {
        message.PutUInt32(MSG_ID_REGISTER_COMMAND_ID, command);
    }
    return SendAsModule(organizer, ID_INTERFACE_COMMAND_REGISTRY,
                        registers ? CMD_REGISTER_COMMANDS : CMD_UNREGISTER_COMMANDS, message);
}

Status ChangeEvent(PluginInterfaceOrganizer* organizer, bool registers, std::uint32_t eventId, MessageId dataId = 0) {
    OXEL_DataHandleWrapper message(dataId);
    message.PutUInt32(MSG_ID_EVENT_ID, eventId);
    return SendAsModule(organizer, ID_INTERFACE_EVENT_PROCESSOR, registers ? CMD_REGISTER_EVENT : CMD_UNREGISTER_EVENT,
                        message);
}

}  // namespace

Status ChangeRegistration(PluginInterfaceOrganizer* organizer, Registration change) {
    const bool registers = change == Registration::Register;
    const char* const failedTo = registers ? "Failed to register" : "Failed to unregister";

    if (const Status status = ChangeCommands(organizer, registers); Failed(status)) {
        LOG_FATAL << failedTo << " manual scan commands. iRet = " << status;
        return status;
    }
    if (const Status status =
            ChangeEvent(organizer, registers, EVENT_ID_SKYQ_ONLINE_STATE, MSG_ID_SKYQ_EVENT_REGISTRATION);
        Failed(status)) {
        LOG_FATAL << failedTo << (registers ? " the SKYQ on-line/off-line" : " the SKYQ on-line")
                  << " event notification. iRet = " << status;
        return status;
    }
    for (const OptionalEvent& event : OPTIONAL_EVENTS) {
        if (const Status status = ChangeEvent(organizer, registers, event.id); Failed(status)) {
            const bool logsStatus =
                event.status == StatusInLog::Always || (event.status == StatusInLog::OnRegister && registers);
            if (logsStatus) {
                LOG_ERROR << failedTo << event.textInLog << status;
            } else {
                LOG_ERROR << failedTo << event.textInLog;
            }
        }
    }
    if (g_cSCMGSystemConfig.rclkScanCacheEnabled &&
        Failed(ChangeEvent(organizer, registers, OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL))) {
        LOG_ERROR << "[RCLKSCAN] " << failedTo << " OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL event";
    }
    return OXEL_SUCCESS;
}

}  // namespace oxel
