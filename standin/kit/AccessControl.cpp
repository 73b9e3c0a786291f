/*
 * Keeps a requester for each thread and counts the threads that have one, without changing rights.
 * Impersonating fills the thread's slot and reverting empties it, with results that can be set in
 * advance.
 */
#include "standin/kit/AccessControl.h"

#include <atomic>
#include <utility>

using oxel::Status;
using oxel::standin::Requester;

namespace {

thread_local std::optional<Requester> t_requester;
std::atomic<int> g_impersonatingThreads = 0;
std::atomic<Status> g_impersonateResult = oxel::OXEL_SUCCESS;
std::atomic<Status> g_revertResult = oxel::OXEL_SUCCESS;

}  // namespace

namespace oxel::standin {

std::optional<Requester> ImpersonatedRequester() noexcept {
    return t_requester;
}

int ImpersonatingThreadCount() noexcept {
    return g_impersonatingThreads;
}

void SetImpersonationResults(Status impersonate, Status revert) noexcept {
    g_impersonateResult.store(impersonate);
    g_revertResult.store(revert);
}

}  // namespace oxel::standin

Status DoImpersonateWithThreadIdAndProcessId(DWORD threadId, DWORD processId) noexcept {
    const Status result = threadId == 0 && processId == 0 ? oxel::OXEL_INVALID_PARAM : g_impersonateResult.load();
    // Impersonating again replaces the requester but counts the thread once; a failed result
    // leaves the slot untouched.
    if (Succeeded(result) && !std::exchange(t_requester, Requester{threadId, processId})) {
        ++g_impersonatingThreads;
    }
    return result;
}

Status RevertToSelfIfNeed(Status impersonation) noexcept {
    // A failed impersonation set nothing, so there is nothing to undo and the preset revert result
    // is not used.
    if (Failed(impersonation)) {
        return oxel::OXEL_SUCCESS;
    }
    if (std::exchange(t_requester, std::nullopt)) {
        --g_impersonatingThreads;
    }
    return g_revertResult;
}
