/*
 * Answers the action commands by walking the array of scan records in the request and writing its
 * decisions back into them. One command fills in the configured action as a suggestion. The
 * command to act reads that suggestion back, collects the names found in the record, disposes of
 * the object at most once, stores the outcome and then tells the listener. Boot records branch off
 * early, as they are only reported here. No command changes the manager's own fields, so what
 * differs between calls lives in the records.
 */
#include "standin/siblings/action/ActionManager.h"

#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FixedText.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/module/TaskRecord.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"
#include "standin/siblings/action/Disposal.h"
#include "standin/siblings/processes/ProcessTable.h"

namespace oxel::standin {
namespace {

// Owns its strings, so it does not depend on the message that they were read from. An empty member
// stands for the scanned object itself.
struct Finding {
    WString member;
    WString name;
};

// The span refers to the caller's own array, so what is written through it is the reply.
std::span<KoraScanParameter> RecordsOf(const void* in) {
    const auto& request = *static_cast<const KoraActionRequest*>(in);
    return {request.records, request.count};
}

/// The record's own detection and those of its members. Records of objects that could not be scanned have none.
std::vector<Finding> FindingsOf(const KoraScanParameter& record) {
    std::vector<Finding> findings;
    const OXEL_DataHandleWrapper message(record.message);
    for (std::uint32_t index = 0; index < message.GetSizeOf(member_block::ID); ++index) {
        const OXEL_DataHandleWrapper member = message.DataOrNull(member_block::ID, index);
        findings.push_back({WString(member.WStringOrEmpty(member_block::MEMBER_PATH)),
                            WString(member.WStringOrEmpty(ID_DATA_THREAT_NAME))});
    }
    // The record's own name goes in last, because DoAction passes the last finding's name on to
    // the quarantine note.
    findings.push_back({.name = WString(FieldText(record.threat.wszName))});
    // Erasing keeps the order. With members named "A" and "" and no name for the record itself,
    // only "A" is left, and it is then the last.
    std::erase_if(findings, [](const Finding& finding) { return finding.name.empty(); });
    return findings;
}

/// The path leads to another file than the one that was scanned, which no system has an error number for.
std::error_code FileReplaced() {
    class Category final : public std::error_category {
    public:
        [[nodiscard]] const char* name() const noexcept override { return "action"; }
        [[nodiscard]] std::string message(int /*value*/) const override {
            return "it is no longer the file that was scanned";
        }
    };
    // An error_code keeps only a pointer to its category, so this one has to outlive the call. The
    // value 1 matters only in not being 0, which would read as success.
    static const Category category;
    return {1, category};
}

}  // namespace

Status ActionManager::CallFunc(CommandId command, void* in, void* out) {
    switch (command) {
        case NOTIFY_ID_ACTION_REQUEST:
            for (KoraScanParameter& record : RecordsOf(in)) {
                record.result.nSuggestedAction = m_action;
            }
            return OXEL_SUCCESS;
        case NOTIFY_ID_DO_ACTION:
            for (KoraScanParameter& record : RecordsOf(in)) {
                DoAction(record);
            }
            return OXEL_SUCCESS;
        case NOTIFY_ID_QUERY_ACTION_INFO:
            static_cast<ActionInfoReply*>(out)->answer = 0;
            return OXEL_SUCCESS;
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

void ActionManager::DoAction(KoraScanParameter& record) const {
    const std::vector<Finding> findings = FindingsOf(record);
    if (findings.empty()) {
        return;  // its resource report has said why
    }
    // This has to come before the result is written below: nActionResult still holds the outcome
    // that ReportBootRecord reads.
    if (record.threat.type == ThreatType::BootSector) {
        return ReportBootRecord(record);
    }
    // The suggestion only decides whether to act, not how. With Quarantine configured, a
    // suggestion of another file-changing action still ends in Quarantine, and one that changes no
    // file ends in LogOnly.
    const ActionCode action = ChangesFile(record.result.nSuggestedAction) ? m_action : ActionCode::LogOnly;
    const std::error_code error = ChangesFile(action) ? Dispose(record, findings.back().name) : std::error_code();
    record.result.nAction = action;
    record.result.nActionResult = error ? OXEL_ERR_MODIFY_FAILED : OXEL_SUCCESS;

    const WStringView location = ViewOrEmpty(record.resource.pwszLocation);
    const bool inProcess = record.resource.nType == ResourceType::Process;
    for (const Finding& finding : findings) {
        // One disposal covers the whole object, so an archive with three infected members gives
        // three detections with the same action and outcome, but at most one failure. The views
        // point into the record and the local findings.
        m_listener.OnDetection({location, finding.member, finding.name, action, static_cast<bool>(error), inProcess});
    }
    if (error) {
        const char* what = action == ActionCode::Delete ? "not deleted: " : "not quarantined: ";
        const std::string why = error.message();
        m_listener.OnFailure({.location = location,
                              .status = OXEL_ERR_MODIFY_FAILED,
                              .reason = inProcess ? "the process could not be ended" : what + why});
    }
    // An archive whose own bytes are clean has been counted by its resource report.
    if (!record.resource.flags.Has(ResourceFlag::ReportsSent)) {
        // True even after a failed action, since the object was scanned all the same.
        m_listener.OnObjectDone(true);
    }
}

void ActionManager::ReportBootRecord(const KoraScanParameter& record) const {
    const WStringView location = ViewOrEmpty(record.resource.pwszLocation);
    const bool tried = record.resource.deviceType == DeviceType::RebuildableBootRecord;
    const Status outcome = record.result.nActionResult;
    // The stored result counts only where a repair was possible; otherwise the detection is
    // reported as logged, without a failure.
    const bool failed = tried && Failed(outcome);
    m_listener.OnDetection(
        {location, {}, FieldText(record.threat.wszName), tried ? ActionCode::Clean : ActionCode::LogOnly, failed});
    if (failed) {
        const char* reason = outcome == OXEL_ERR_SECTOR_NOT_CLEANABLE
                                 ? "not cleaned: there is no built-in boot program for its file system"
                                 : "not cleaned: cannot be written";
        m_listener.OnFailure({.location = location, .status = outcome, .reason = reason});
    }
    m_listener.OnObjectDone(true);
}

std::error_code ActionManager::Dispose(const KoraScanParameter& record, WStringView detection) const {
    if (record.resource.nType == ResourceType::Process) {  // the module has ended it, if it could
        return IsRunning(record.nSubjectProcessId) ? std::make_error_code(std::errc::operation_not_permitted)
                                                   : std::error_code();
    }
    const std::optional<std::filesystem::path> file = portable::ToHostPath(ViewOrEmpty(record.resource.pwszLocation));
    // A location without a host path, or an object that is neither process nor file, gives an
    // error instead of passing for done.
    if (!file || record.resource.nType != ResourceType::File) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    // Has to precede the disposal, which goes by path and would otherwise take away whatever file
    // is there now.
    if (m_infected.WasReplaced(*file)) {
        return FileReplaced();
    }
    // DoAction calls this only for an action that changes files, so whatever is not Delete here is
    // Quarantine.
    return m_action == ActionCode::Delete ? DeleteInfectedFile(*file)
                                          : QuarantineFile(*file, portable::ToUtf8(detection), m_quarantineFolder);
}

}  // namespace oxel::standin
