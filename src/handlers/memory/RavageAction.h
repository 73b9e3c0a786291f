// What follows a detection in a process's memory: the process is ended where the action calls for it, and the
// detection goes to the action manager.
#pragma once

#include <windows.h>

#include "handlers/memory/ActionTakers.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

struct RunningProcess {
    DWORD id = 0;
    const WCHAR* imagePath = nullptr;
};

/// A process whose image is white-listed or a system file is left alone, and so is one of which that cannot be told.
/// In a real-time scan the action on a process that was ended is left to one of `takers`.
Status RavageTakeAction(const ParamStartScan& param, RunningProcess process, KoraScanParameter& record,
                        ActionTakers& takers);

}  // namespace oxel
