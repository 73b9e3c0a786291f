/*
 * Keeps each thread's last error and the process-wide list of live faults. A ScopedFault joins the
 * list when constructed and leaves it when destroyed; in between, InjectedError asks FirstToFail
 * whether one of them wants a given call to fail.
 */
#include "standin/windows/core/Errors.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "standin/windows/Faults.h"

namespace oxel::standin {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

constinit std::atomic<bool> g_anyFault = false;
constinit std::mutex g_faultsMutex;  // Guards the list and the counters of its faults.
constinit std::vector<ScopedFault*> g_faults;

}  // namespace

ScopedFault::ScopedFault(std::string call, DWORD error, FaultFilter filter)
    : m_call(std::move(call)), m_error(error), m_filter(std::move(filter)) {
    const std::scoped_lock lock(g_faultsMutex);
    g_faults.push_back(this);
    g_anyFault = true;
}

ScopedFault::~ScopedFault() {
    const std::scoped_lock lock(g_faultsMutex);
    std::erase(g_faults, this);
    // Worked out from the list, since other faults may outlive this one.
    g_anyFault = !g_faults.empty();
}

std::size_t ScopedFault::Hits() const {
    const std::scoped_lock lock(g_faultsMutex);
    return m_hits;
}

bool AnyFault() {
    return g_anyFault;
}

std::optional<DWORD> InjectedError(std::string_view call, std::basic_string_view<WCHAR> subject) {
    if (!g_anyFault) {
        return std::nullopt;
    }
    const std::scoped_lock lock(g_faultsMutex);
    // The scan updates the match and hit counters of the faults, so it needs the lock that Hits
    // takes.
    return ScopedFault::FirstToFail(g_faults, call, subject);
}

}  // namespace oxel::standin

DWORD GetLastError() {
    return oxel::standin::t_lastError;
}

void SetLastError(DWORD error) {
    oxel::standin::t_lastError = error;
}
