// Whom a scan acts as when the service's own account cannot read a file.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/ScopedImpersonation.h"

namespace oxel {

struct Requester {
    DWORD threadId = 0;
    DWORD processId = 0;
};

/// The thread and process that made an access, when both are known.
[[nodiscard]] constexpr std::optional<Requester> KnownRequester(DWORD threadId, DWORD processId) {
    return threadId != 0 && processId != 0 ? std::optional(Requester{threadId, processId}) : std::nullopt;
}

/// Impersonates the requester, if there is one, for as long as it lives.
class RequesterScope : public ScopedImpersonation {
public:
    RequesterScope(const std::optional<Requester>& requester, const char* revertFailure)
        : ScopedImpersonation(revertFailure) {
        if (requester) {
            Begin(requester->threadId, requester->processId);
        }
    }
};

inline constexpr const char* START_SCAN_REVERT_FAILURE =
    "FileScanHandler::StartScan(): Fail to call RevertToSelfIfNeed asResult: ";
inline constexpr const char* SCAN_FILE_REVERT_FAILURE =
    "FileScanHandler::KoraScanFile(): Fail to call RevertToSelfIfNeed asResult: ";

}  // namespace oxel
