/*
 * Builds the messages with which the right-click cache registers at the task manager and the event
 * processor, and returns the status of each call. The handler registration and the purge request
 * carry the same command id, which ties the task that falls due to this module. A purge request is
 * for one run; nothing here repeats it. The observer is registered and unregistered with the same
 * message, and only the command differs.
 */
#include "scanmanager/rightclick/RClkRegistration.h"

#include <array>
#include <chrono>
#include <mutex>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/module/TaskRecord.h"
#include "platform/abi/services/EventProcessor.h"
#include "platform/abi/services/TaskManager.h"
#include "scanmanager/startup/ModuleAddress.h"

namespace oxel {
namespace {

// The filter of the file observer. What its values select is the event processor's business.
constexpr std::uint32_t EVENT_ID_FILE_ACCESS = 0x10002004;
constexpr MessageId MSG_ID_EVENT_FILTER = 0x10030;
constexpr MessageId MSG_ID_EVENT_FILTER_PAIRS = 0x20710;
constexpr MessageId MSG_ID_EVENT_FILTER_KIND = 0x20711;
constexpr std::uint32_t FILE_CHANGE_FILTER_KIND = 2;
constexpr std::array<std::uint32_t, 6> FILE_CHANGE_FILTER_PAIRS{0x30, 0xFFFF, 0x3, 0xFFFF, 0x2E, 0xFFFF};

/// Runs `call` on the task manager. The two texts name the operation in the log.
template <typename Call>
Status WithTaskManager(PluginInterfaceOrganizer* organizer, const char* operation, const char* fullStop, Call call) {
    // A null organizer and a missing interface are refused here, so `call` runs only with an
    // acquired task manager and needs no checks of its own.
    if (organizer == nullptr) {
        LOG_ERROR << "[RCLKSCAN] " << operation << ": Failed to get plugin interface organizer" << fullStop;
        return OXEL_ERR_FAIL;
    }
    // Local to this function: `call` must not keep the reference it is given.
    const PluginInterfaceClass taskManager(organizer, ID_INTERFACE_TASK_MANAGER);
    if (!taskManager.IsAcquired()) {
        LOG_ERROR << "[RCLKSCAN] " << operation << ": ID_INTERFACE_TASK_MANAGER is not ready";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    return call(taskManager);
}

}  // namespace

Status _RegisterRClkScanCacheTaskHandler(PluginInterfaceOrganizer* organizer) {
    LOG_TRACE << "==> ScanManager::_RegisterRClkScanCacheTaskHandler,[RCLKSCAN] bRegister = " << true;
    const Status status = WithTaskManager(organizer, "RegisterRClkScanCacheTaskHandler", "", [](const auto& tasks) {
        OXEL_DataHandleWrapper message;
        // The command id says which task is meant, the module address who handles it.
        message.PutUInt32(MSG_ID_REGISTER_COMMAND_ID, NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE);
        PutModuleAddress(message);
        return tasks.CallFunc(CMD_REGISTER_TASK_HANDLER, &message);
    });
    LOG_TRACE << "<== ScanManager::_RegisterRClkScanCacheTaskHandler,[RCLKSCAN] asRet = " << status;
    return status;
}

Status _RegisterRClkScanCacheTask(PluginInterfaceOrganizer* organizer, std::uint32_t delaySeconds) {
    LOG_TRACE << "==> ScanManager::_RegisterRClkScanCacheTask,[RCLKSCAN] iNotifyID = "
              << NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE << ", ulDelayTime = " << delaySeconds;
    // Shared by all callers in the module, so that requests reach the task manager one after the
    // other.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    const Status status = WithTaskManager(organizer, "RegisterRClkScanCacheTask", ".", [&](const auto& tasks) {
        // The due time is worked out under the lock, so time spent waiting for the lock does not
        // shorten the delay.
        const TaskRecord purge{.command = NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE,
                               .dueTime = DueIn(std::chrono::seconds(delaySeconds))};
        return tasks.CallFunc(CMD_ADD_TASK, &purge);
    });
    LOG_TRACE << "<== ScanManager::_RegisterRClkScanCacheTask,[RCLKSCAN] asResult = " << status;
    return status;
}

// Builds the complete filter for unregistering as well, so a change to the filter applies to both
// directions at once. The caller has to remember whether a registration is in force, as nothing is
// recorded here.
Status _RegisterFileEventObserver(PluginInterfaceOrganizer* organizer, bool bRegister) {
    LOG_TRACE << "==> ScanManager::_RegisterFileEventObserver,[RCLKSCAN] bRegister = " << bRegister;
    OXEL_DataHandleWrapper filter(MSG_ID_EVENT_FILTER);
    filter.PutUInt32(MSG_ID_EVENT_ID, EVENT_ID_FILE_ACCESS);
    filter.PutUInt32(MSG_ID_EVENT_FILTER_KIND, FILE_CHANGE_FILTER_KIND);
    // The size is in bytes: six values of 32 bits make 24.
    filter.PutBinary(MSG_ID_EVENT_FILTER_PAIRS, FILE_CHANGE_FILTER_PAIRS.data(), sizeof(FILE_CHANGE_FILTER_PAIRS));
    OXEL_DataHandleWrapper message;
    // The filter travels inside the message, beside the address of the module that asks for the
    // events.
    message.PutData(filter);
    PutModuleAddress(message);

    // Stays the result when the event processor cannot be acquired, for registering and
    // unregistering alike.
    Status status = OXEL_ERR_FAIL;
    if (const PluginInterfaceClass events(organizer, ID_INTERFACE_EVENT_PROCESSOR); events.IsAcquired()) {
        status = events.CallFunc(bRegister ? CMD_REGISTER_EVENT : CMD_UNREGISTER_EVENT, &message);
        LOG_TRACE << "[RCLKSCAN] " << (bRegister ? "register" : "unregister") << " event, result: " << status;
    } else {
        LOG_ERROR << "[RCLKSCAN] ID_INTERFACE_EVENT_PROCESSOR is not ready";
    }
    LOG_TRACE << "<== ScanManager::_RegisterFileEventObserver,[RCLKSCAN] asRet = " << status;
    return status;
}

}  // namespace oxel
