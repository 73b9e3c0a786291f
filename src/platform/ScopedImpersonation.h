// Makes the calling thread act as a requester, and itself again on every way out of the scope.
#pragma once

#include <kitAccessControl.h>

#include <optional>
#include <utility>

#include "platform/Log.h"

namespace oxel {

class ScopedImpersonation {
public:
    /// Impersonates nobody yet. A failed revert is logged as `revertFailure`, a constant, and the status.
    explicit ScopedImpersonation(const char* revertFailure, const WCHAR* logModule = LOG_MODULE_SCAN_MANAGER) noexcept
        : m_revertFailure(revertFailure), m_logModule(logModule) {}

    ScopedImpersonation(DWORD threadId, DWORD processId, const char* revertFailure,
                        const WCHAR* logModule = LOG_MODULE_SCAN_MANAGER) noexcept
        : ScopedImpersonation(revertFailure, logModule) {
        Begin(threadId, processId);
    }

    ScopedImpersonation(const ScopedImpersonation&) = delete;
    ScopedImpersonation& operator=(const ScopedImpersonation&) = delete;
    ~ScopedImpersonation() { Revert(); }

    /// When the requester cannot be impersonated, the thread goes on as itself.
    void Begin(DWORD threadId, DWORD processId) noexcept {
        Revert();
        m_attempt = DoImpersonateWithThreadIdAndProcessId(threadId, processId);
    }

    void Revert() noexcept {
        if (const std::optional<Status> attempt = std::exchange(m_attempt, std::nullopt)) {
            if (const Status status = RevertToSelfIfNeed(*attempt); Failed(status)) {
                LOG_AS(m_logModule, LogLevel::Error) << m_revertFailure << status;
            }
        }
    }

private:
    const char* m_revertFailure;
    const WCHAR* m_logModule;
    std::optional<Status> m_attempt;
};

}  // namespace oxel
