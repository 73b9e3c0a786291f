/*
 * Compares a scanned executable with its backup versions and acts when the result is a finding.
 * DoPeDif filters out files that do not qualify, and PeDifFlow then carries one file through
 * comparison, choice of action, cleaning or restore, and feedback. All steps work on the same scan
 * record: the suggested action in it decides what the next step does, and a failing step rewrites
 * it to a silent pass. For a real-time scan the final action also becomes the answer to the file
 * access.
 */
#include "filescan/pedif/DoPeDif.h"

#include <cstdint>
#include <optional>

#include "callbacks/action/ActionManagerCalls.h"
#include "filescan/pedif/FindingActions.h"
#include "filescan/pedif/PeDifThrottle.h"
#include "filescan/pedif/Stopwatch.h"
#include "filescan/pedif/VersionComparison.h"
#include "filescan/restore/KrbRestore.h"
#include "filescan/road/DoAction.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

bool IsWanted(const ParamStartScan& param) {
    if (!param.control->IsRealtime()) {
        return param.control->IsManual() && g_cSCMGSystemConfig.manualPeDifEnabled;
    }
    // A real-time scan compares only when a file is closed, and not while the throttle is
    // suspended. The null check here also covers PeDifFlow's constructor, which reads the event
    // unchecked.
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    return !PeDifThrottle::Instance().IsSuspended() && g_cSCMGSystemConfig.realtimePeDifEnabled && access != nullptr &&
           access->accessType == AccessType::Close;
}

bool IsToBeCompared(const FileScan& scan) {
    return scan.record.resource.fileType == KORA_FILE_TYPE_PE && scan.data.m_JobType == JobType::Path &&
           IsWanted(scan.param) && IsAcquired(scan.param.ioPlugin) && IsAcquired(scan.param.restoreEngine);
}

/// One file's comparison, and what follows from its result.
class PeDifFlow {
public:
    explicit PeDifFlow(FileScan& scan)
        : m_scan(scan),
          m_writerId(scan.param.control->IsRealtime() ? scan.param.Task().event.pOxel_Raw_Event->processId : 0),
          m_context(scan.param) {}

    void Run();

private:
    void ActOnFinding();
    bool DecideAction();
    void CleanInfector();
    bool Restore();
    void AnswerAccess();
    const std::optional<WString>& ImagePath();

    void Pass() { m_action.SetOutcome(ActionCode::SilentPass, OXEL_SUCCESS, ActionCode::SilentPass); }

    // The order of the members matters: m_action is bound through m_scan and m_result through
    // m_context, so each must follow the one it refers to.
    FileScan& m_scan;
    ActionResult& m_action = m_scan.record.result;
    const std::uint32_t m_writerId;  ///< The process that closed the file; 0 in a manual scan.
    PeDifContext m_context;
    const PeDifResult& m_result = m_context.result;
    std::optional<WString> m_imagePath;
};

void PeDifFlow::Run() {
    Stopwatch whole;
    CompareWithBackupVersions(m_scan, m_writerId, m_context);

    // The action may remove the process and its image, so they are described first.
    const bool sendsFeedback = m_result.flags.Has(PeDifFlag::SendFeedback);
    // The path is kept in m_imagePath, so CleanInfector can use it later without another lookup.
    if (sendsFeedback && ImagePath()) {
        m_context.feedback.DescribeProcess(*m_imagePath);
    }
    if (m_result.IsFinding()) {
        ActOnFinding();
    } else {
        Pass();
    }
    // Sent last, so the record already holds the outcome of the action.
    if (sendsFeedback) {
        m_context.feedback.Send(m_scan.record, m_result.flags.Has(PeDifFlag::AttachFiles));
    }
    whole.Lap("PeDif solution time: ");
}

/// A finding is only a suspicion, so whatever fails here lets the file pass.
void PeDifFlow::ActOnFinding() {
    Stopwatch stopwatch;
    bool restored = false;
    // If no action can be decided, the outcome is already a silent pass and DoAction below carries
    // that out.
    if (DecideAction()) {
        CleanInfector();
        restored = m_action.nSuggestedAction == ActionCode::Clean && Restore();
    }
    // A successful restore has dealt with the file, so DoAction is left out. After a failed one
    // DoAction runs with the silent pass that Restore() has set.
    if (!restored) {
        DoAction(m_scan.param, m_scan.record, nullptr, m_scan.data);
        // For the caches and the change journal, which would take the file for clean and have later scans skip it.
        m_scan.record.flag.Set(RecordFlag::Detected);
    }
    // Must come after the restore, which may still turn the action into a pass.
    AnswerAccess();
    stopwatch.Lap("Krb action time: ");
}

bool PeDifFlow::DecideAction() {
    // Set before the query, which is given this record to choose the action from.
    m_scan.record.resource.flags.Set(ResourceFlag::Cleanable);
    if (Failed(QueryActionType(m_scan.param, m_scan.record, m_result))) {
        Pass();
        return false;
    }
    return true;
}

void PeDifFlow::CleanInfector() {
    // The image path is asked for last, so the process is looked up only when a cleaning is really
    // due.
    if (ChangesFile(m_action.nSuggestedAction) && m_result.flags.Has(PeDifFlag::CleanInfector) && ImagePath()) {
        DoInfectorClean(m_scan, *m_imagePath, m_result);
    }
}

bool PeDifFlow::Restore() {
    // Counted before the attempt, so failed restores count too. A manual scan has writer id 0 and
    // does not feed the throttle.
    if (m_writerId != 0) {
        PeDifThrottle::Instance().CountRestore();
    }
    if (!DoKrbRestore(m_scan)) {
        Pass();
        return false;
    }
    return true;
}

void PeDifFlow::AnswerAccess() {
    if (m_scan.param.control->IsRealtime()) {
        const ActionCode action = m_action.nSuggestedAction;
        // Any other action blocks the access: Clean with a restored file blocks it, while a failed
        // restore has become SilentPass and allows it.
        const bool passes = action == ActionCode::Pass || action == ActionCode::SilentPass;
        m_scan.param.item->status = passes ? OXEL_ACCESS_ALLOWED : OXEL_ACCESS_BLOCKED;
    }
}

const std::optional<WString>& PeDifFlow::ImagePath() {
    // Only a path that was found is kept; after a failed lookup the next call tries again.
    if (!m_imagePath) {
        m_imagePath = GetProcessImagePath(m_scan.record.nSubjectProcessId);
    }
    return m_imagePath;
}

}  // namespace

void DoPeDif(FileScan& scan) {
    // Comes first because IsToBeCompared rejects real-time files during a suspension; one that is
    // due to end would otherwise still turn this file away.
    PeDifThrottle::Instance().ResumeIfDue();
    if (IsToBeCompared(scan)) {
        PeDifFlow(scan).Run();
    }
}

}  // namespace oxel
