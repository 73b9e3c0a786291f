/*
 * Plays both halves of an action. The request writes the test's decision into each record, and the
 * later command to act reads the action back from the record, notes everything about it and writes
 * the outcome. The decision thus travels in the module's own records, not in this class.
 */
#include "support/siblings/ScriptedActionManager.h"

#include <span>

#include "platform/FixedText.h"
#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/filters/PathServices.h"

namespace oxel::test {

ScriptedActionManager::ScriptedActionManager() {
    On<KoraActionRequest>(NOTIFY_ID_ACTION_REQUEST, [this](const KoraActionRequest& request) {
        for (KoraScanParameter& record : std::span(request.records, request.count)) {
            record.result.nSuggestedAction = m_decision;
            // For other decisions the action taken stays as it came, until the action is carried
            // out.
            if (m_decision == ActionCode::Clean) {
                record.result.nAction = ActionCode::Clean;  // The engine is about to try it.
            }
            record.flag.Set(RecordFlag::MemberActionAllowed, m_allowsMemberActions);
        }
        return OXEL_SUCCESS;
    });
    On<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [this](const KoraActionRequest& request) {
        for (KoraScanParameter& record : std::span(request.records, request.count)) {
            TakeAction(request.request, record);
        }
        return OXEL_SUCCESS;
    });
}

void ScriptedActionManager::TakeAction(const TaskRecord* task, KoraScanParameter& record) {
    // Taken from the record and not from `m_decision`, so a change that the module makes in
    // between is seen.
    const ActionCode action = record.result.nSuggestedAction;
    // Noted before the results are written below, so the copy shows the record as it arrived.
    // Without a task the three ids are empty.
    m_actions.Add({.path = WString(RemoveLongPathPrefix(ViewOrEmpty(record.resource.pwszLocation))),
                   .name = WString(FieldText(record.threat.wszName)),
                   .backupPath = WString(ViewOrEmpty(record.pwszBackupPath)),
                   .action = action,
                   .contextId = std::string(task != nullptr ? task->ContextId() : ""),
                   .trackingId = std::string(task != nullptr ? task->TrackingId() : ""),
                   .requestId = std::string(task != nullptr ? task->message.StringOrEmpty(MSG_ID_REQUEST_ID) : ""),
                   .record = record,
                   .message = OXEL_DataHandleWrapper(record.message).Duplicate(),
                   .as = standin::ImpersonatedRequester(),
                   .threadId = GetCurrentThreadId()});
    // An action that is only logged leaves both result fields untouched.
    if (action != ActionCode::LogOnly) {
        record.result.nAction = action;
        record.result.nActionResult = m_outcome;
    }
}

}  // namespace oxel::test
