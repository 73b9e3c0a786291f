#include "scanmanager/scan/ScanBootVirus.h"

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/module/ScanData.h"
#include "platform/abi/module/TaskRecord.h"
#include "platform/abi/services/ScanFlows.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

constexpr uint16_t BOOT_SCAN_PRIORITY = 1;
constexpr int32_t BOOT_SCAN_DRIVE_KIND = 1;

TaskRecord BootScanTask() {
    TaskRecord task;
    task.command = CMD_MANUAL_FLOW_SCAN_BOOT_VIRUS;
    task.group = TASK_GROUP_MANUAL_SCAN;
    task.priority = BOOT_SCAN_PRIORITY;
    SetFieldText(task.trackingId, REALTIME_TRACKING_ID);
    task.raisedByModule = true;
    task.message.PutInt32(ID_DATA_SCAN_TRIGGER, ScanTrigger::BootScan);
    task.message.PutInt32(MSG_ID_SCAN_TYPE, ScanType::Boot);
    task.message.PutInt32(MSG_ID_SCAN_DRIVE_KIND, BOOT_SCAN_DRIVE_KIND);
    return task;
}

}  // namespace

Status ScanBootVirus(PluginInterfaceOrganizer* organizer) {
    if (!ReadRealtimeScanOption()->scanBootSectorAtShutdown || !g_cSCMGSystemConfig.realtimeFeatureEnabled) {
        return OXEL_SUCCESS;
    }
    const PluginInterfaceClass flow(organizer, ID_INTERFACE_MANUAL_SCAN_FLOW);
    Status status = OXEL_ERR_FAIL;
    if (flow.IsAcquired()) {
        TaskRecord task = BootScanTask();
        status = flow.CallFunc(CMD_MANUAL_FLOW_SCAN_BOOT_VIRUS, &task);
    }
    LOG_TRACE << "ScanManager::ScanBootVirus() asResult: " << status;
    return status;
}

}  // namespace oxel
