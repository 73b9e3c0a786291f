/*
 * Scans a folder through a drive that compares it with a journal. Compare runs before the full
 * task on the drive's root, the paths it could not examine then get plain tasks, and Keep comes
 * last because it takes what the scans left unresolved.
 */
#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"
#include "standin/portable/Paths.h"

namespace oxel::standin {

void RunIncrementalScan(Session& session) {
    Report& report = session.report;
    IncrementalDrive& drive = session.platform.Incremental();
    const Target folder = ResolveTarget(session.options.operands.front());
    report.Introduce(folder);

    const std::vector<std::filesystem::path> unexamined = drive.Compare(session.stop.Token());
    // Returning here skips Keep, so an incomplete scan does not save the journal.
    if (!RunManualTask(session, folder.given, ManualScanFlow::FileItem(IncrementalDrive::ROOT), ManualScanMode::Full)) {
        return;
    }
    // The journal cannot speak for these. A plain scan tells what is wrong with each, unless it is excluded.
    for (const std::filesystem::path& path : unexamined) {
        if (!report.IsUnresolved(path)) {
            const WString windowsPath = portable::ToWindowsPath(path).value();
            RunManualTask(session, report.ShownName(windowsPath), ManualScanFlow::FileItem(windowsPath.c_str()));
        }
    }
    if (!drive.Keep(report.Unresolved())) {
        report.Error(folder.given, OXEL_ERR_FAIL, "its journal could not be saved: the next scan is a full one");
    }
}

}  // namespace oxel::standin
