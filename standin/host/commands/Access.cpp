#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/host/commands/Commands.h"

namespace oxel::standin {
namespace {

// The module lets an access to a file that it could not scan go ahead. To print "allowed" for it would read as clean.
void Access(Session& session, const Target& target) {
    Report& report = session.report;
    report.Introduce(target);
    const Report::Tally before = report.Counts();
    const RealtimeFlow::Answer answer = session.platform.Realtime().Access(target.windowsPath);
    const Report::Tally after = report.Counts();

    if (!answer.blocked && after.unscanned != before.unscanned) {
        return;  // its resource report has said why
    }
    const bool scanned = Succeeded(answer.status) && after.scanned != before.scanned;
    if (answer.blocked || scanned || answer.status == OXEL_SKIP_EXCLUDED) {
        report.Access(target.given, answer.blocked);
    } else {
        report.Error(target.given, answer.status, "not scanned: the request failed");
    }
}

}  // namespace

void RunAccess(Session& session) {
    for (const std::string& operand : session.options.operands) {
        const Target target = ResolveTarget(operand);
        if (session.stop.Requested()) {
            session.report.Error(operand, OXEL_MANUAL_SCAN_STOPPED, "not scanned: stopped");
        } else if (!target.problem.empty() || target.isFolder) {
            session.report.Error(operand, OXEL_ERR_OPEN_FAILED,
                                 "not scanned: " + (target.isFolder ? "a folder, not a file" : target.problem));
        } else {
            Access(session, target);
        }
    }
}

}  // namespace oxel::standin
