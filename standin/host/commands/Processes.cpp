/*
 * Scans the memory of one process through the realtime flow, or processes in general as a manual
 * task. RunMemory needs the image path before it can introduce the target or start the scan.
 */
#include <string>

#include "standin/host/Machine.h"
#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"
#include "standin/portable/Paths.h"
#include "standin/siblings/processes/ProcessTable.h"

namespace oxel::standin {

void RunMemory(Session& session) {
    const ProcessId id = session.options.processId;
    const auto permit = PermitTermination(id);  // first, so that it is for the process that is scanned
    Report& report = session.report;

    Target target{.given = "process " + std::to_string(id)};
    std::error_code error;
    target.path = ImageOf(id, error);
    if (error) {
        const std::string reason = IsRunning(id) ? error.message() : "there is no such process";
        report.Error(target.given, OXEL_ERR_OPEN_FAILED, "not scanned: " + reason);
        return;
    }
    target.given += " (" + target.path.string() + ")";
    report.Introduce(target);

    RealtimeFlow& flow = session.platform.Realtime();
    // Set before the scan and kept until the function returns, so a stop can reach the flow while
    // ScanMemory runs.
    const StopRequest::Hook onStop(session.stop, [&] { flow.Stop(); });
    const Status status = flow.ScanMemory(id, portable::ToWindowsPath(target.path).value());
    // An excluded process is not waited for. Otherwise the status passed on is a failure, with
    // OXEL_ERR_FAIL replacing success.
    if (status != OXEL_SKIP_EXCLUDED) {
        report.AwaitVerdict(target.given, Failed(status) ? status : OXEL_ERR_FAIL);
    }
}

void RunProcesses(Session& session) {
    ScanData item;
    item.type = ScanType::Process;
    RunManualTask(session, "processes", item);
}

}  // namespace oxel::standin
