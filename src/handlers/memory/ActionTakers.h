// The threads that wait for a terminated process to end and then have the action on it taken, so that a real-time
// scan need not wait.
#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

#include "platform/abi/detection/ActionManager.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/thread/Thread.h"

namespace oxel {

/// How long a terminated process is given to end.
inline constexpr DWORD PROCESS_END_TIMEOUT_MS = 5000;

class ActionTakers {
public:
    explicit ActionTakers(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}
    ActionTakers(const ActionTakers&) = delete;
    ActionTakers& operator=(const ActionTakers&) = delete;

    /// Waits for those that still run: they use the organizer, and the module's code.
    ~ActionTakers();

    /// Starts a thread with its own copy of the action, which is for one record. After a failure the action is still
    /// the caller's to send.
    Status BeginActionTaker(ScopedHandle process, const KoraActionRequest& action);

private:
    PluginInterfaceOrganizer* const m_organizer;
    std::mutex m_mutex;
    std::vector<Thread> m_threads;
};

}  // namespace oxel
