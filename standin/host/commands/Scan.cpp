#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"

namespace oxel::standin {

bool RunManualTask(Session& session, const std::string& name, ScanData item, ManualScanMode mode) {
    Report& report = session.report;
    const Report::Tally before = report.Counts();
    Status status = OXEL_MANUAL_SCAN_STOPPED;
    if (!session.stop.Requested()) {
        const StopRequest::Hook onStop(session.stop, [&] { session.platform.Manual().Stop(); });
        status = session.platform.Manual().Scan(item, mode);
    }
    const Report::Tally after = report.Counts();
    const std::uint64_t unscanned = after.unscanned - before.unscanned;

    if (session.stop.Requested() || status == OXEL_MANUAL_SCAN_STOPPED) {
        report.Error(name, OXEL_MANUAL_SCAN_STOPPED, "not fully scanned: stopped");
    } else if (Failed(status) && unscanned == 0) {
        // A task also returns the failure of its last file, which has been reported as that file's.
        report.Error(name, status, "not fully scanned: the scan failed");
    } else if (after.scanned - before.scanned + unscanned < report.ProgressCount()) {
        report.Error(name, OXEL_ERR_FAIL, "not fully scanned: the engine gave no verdict on some of it");
    } else {
        return true;
    }
    return false;
}

// One task for each path, because a task returns only the status of its last item.
void RunScan(Session& session) {
    for (const std::string& operand : session.options.operands) {
        const Target target = ResolveTarget(operand);
        if (!target.problem.empty()) {
            session.report.Error(operand, OXEL_ERR_OPEN_FAILED, "not scanned: " + target.problem);
            continue;
        }
        session.report.Introduce(target);
        RunManualTask(session, operand, ManualScanFlow::FileItem(target.windowsPath.c_str()));
    }
}

}  // namespace oxel::standin
