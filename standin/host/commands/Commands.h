// The host's commands. Each starts scans; what they find reaches the report through the siblings.
#pragma once

#include <string>

#include "platform/abi/module/ScanRequest.h"
#include "standin/host/Options.h"
#include "standin/host/StopRequest.h"

namespace oxel::standin {

class Platform;
class Report;

struct Session {
    const Options& options;
    Platform& platform;
    Report& report;
    const StopRequest& stop;
};

void RunScan(Session& session);
void RunIncrementalScan(Session& session);
void RunMemory(Session& session);
void RunProcesses(Session& session);
void RunAccess(Session& session);
void RunBuffer(Session& session);
void RunBoot(Session& session);

/// Runs one manual task, which the user may stop. Unless everything in it is accounted for, it reports an error
/// under `name`, and gives false.
bool RunManualTask(Session& session, const std::string& name, ScanData item,
                   ManualScanMode mode = ManualScanMode::Plain);

}  // namespace oxel::standin
