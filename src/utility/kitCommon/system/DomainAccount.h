// Finds the user account behind a thread or process.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

#include "platform/WString.h"
#include "platform/abi/Status.h"

namespace oxel {

/// The user of a thread's token or, when the thread id is 0 or the thread has none, of its process's token.
class TokenUserInfo {
public:
    TokenUserInfo(DWORD processId, DWORD threadId);
    TokenUserInfo(const TokenUserInfo&) = delete;
    TokenUserInfo& operator=(const TokenUserInfo&) = delete;

    Status GetStatus() const { return m_status; }

    /// Null when the status is a failure.
    [[nodiscard]] PSID GetSid() const;

private:
    Status ReadUser(HANDLE token);

    std::vector<std::byte> m_tokenUser;  ///< A TOKEN_USER, followed by the SID that it points to.
    Status m_status;
};

/// The user's SID as "S-1-...". Enables the debug privilege of this process on the way, and leaves it enabled.
Status GetProcessUserSidString(WString& sid, DWORD processId, DWORD threadId);

}  // namespace oxel
