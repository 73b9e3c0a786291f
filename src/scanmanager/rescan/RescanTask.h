// The task that asks for a rescan, and the list in which offline rescans wait out a restart.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// The form in which a path is queued: a long UNC path becomes an ordinary one, and any other stays as it is.
WString RescanPath(WStringView path);

/// A task for the task manager, under the failed scan's own tracking id.
TaskRecord MakeTaskManagerRescan(const TaskRecord& failed, std::chrono::milliseconds delay);
TaskRecord MakeOfflineRescan(const ScanRequestHeader& header);

/// Says which files are to be scanned again, and on whose behalf.
void WriteRescanMessage(OXEL_DataHandleWrapper& message, const TaskRecord& failed, const PathSet& paths,
                        std::uint32_t countedFlag);

struct PendingScanRequest {
    TaskRecord task;
    WString path;
};

// The saved list is the value of OXEL_CFG_SCMGR_RESCAN_TASKS.
OXEL_DataHandleWrapper MakeSavedList();
void AppendSavedTask(OXEL_DataHandleWrapper& list, const TaskRecord& task);
std::uint32_t CountSavedTasks(const OXEL_DataHandleWrapper& list);
PendingScanRequest ReadSavedTask(const OXEL_DataHandleWrapper& list, std::uint32_t index);

}  // namespace oxel
