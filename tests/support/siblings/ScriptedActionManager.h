// An action manager that decides as a test tells it to, touches no file, and remembers what it was asked to do.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/WString.h"
#include "platform/abi/detection/ActionManager.h"
#include "standin/kit/AccessControl.h"
#include "support/siblings/ScriptedSibling.h"

namespace oxel::test {

/// One record of a NOTIFY_ID_DO_ACTION, as it arrived.
struct SeenAction {
    WString path;  ///< Without the long-path prefix.
    WString name;
    WString backupPath;
    ActionCode action = ActionCode::Pass;  ///< The suggested one, which is to be taken.
    std::string contextId;
    std::string trackingId;
    std::string requestId;           ///< From the request's message.
    KoraScanParameter record;        ///< Its pointers and its message are gone.
    OXEL_DataHandleWrapper message;  ///< A copy of the record's.
    std::optional<standin::Requester> as;
    DWORD threadId = 0;
};

class ScriptedActionManager : public ScriptedSibling {
public:
    ScriptedActionManager();

    /// The answer to every action request from now on. At first it is to delete.
    void Decide(ActionCode action) { m_decision = action; }
    /// Lets the engine clean or delete a member within its archive. At first the whole archive is acted on.
    void AllowMemberActions() { m_allowsMemberActions = true; }
    /// What every action that it takes from now on results in. At first a success.
    void SetOutcome(Status outcome) { m_outcome.store(outcome); }

    [[nodiscard]] const Recording<SeenAction>& Actions() const { return m_actions; }

private:
    void TakeAction(const TaskRecord* task, KoraScanParameter& record);

    std::atomic<ActionCode> m_decision = ActionCode::Delete;
    std::atomic<bool> m_allowsMemberActions = false;
    std::atomic<Status> m_outcome = OXEL_SUCCESS;
    Recording<SeenAction> m_actions;
};

}  // namespace oxel::test
