#include "utility/kitCommon/system/DomainAccount.h"

#include <sddl.h>

#include <new>

#include "platform/ScopeExit.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/system/ProcessPrivilege.h"

namespace oxel {
namespace {

ScopedHandle OpenTokenOfThread(DWORD threadId) {
    ScopedHandle token;
    if (const ScopedHandle thread{OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId)}) {
        OpenThreadToken(thread.Get(), TOKEN_QUERY, FALSE, token.Put());
    }
    return token;
}

ScopedHandle OpenTokenOfProcess(DWORD processId) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) {
        process.Reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    }
    ScopedHandle token;
    if (process) {
        OpenProcessToken(process.Get(), TOKEN_QUERY, token.Put());
    }
    return token;
}

/// Without it, the processes of other users may stay closed to us.
void TryToEnableDebugPrivilege() {
    ScopedHandle token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Put())) {
        EnablePrivilege(token.Get(), SE_DEBUG_NAME, true);
    }
}

}  // namespace

TokenUserInfo::TokenUserInfo(DWORD processId, DWORD threadId) : m_status(OXEL_ERR_INIT_FAILED) {
    ScopedHandle token = threadId != 0 ? OpenTokenOfThread(threadId) : ScopedHandle();
    if (!token) {
        token = OpenTokenOfProcess(processId);
    }
    if (token) {
        m_status = ReadUser(token.Get());
    }
}

Status TokenUserInfo::ReadUser(HANDLE token) try {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return OXEL_ERR_NOT_FOUND;
    }
    m_tokenUser.resize(size);
    return GetTokenInformation(token, TokenUser, m_tokenUser.data(), size, &size) ? OXEL_SUCCESS : OXEL_ERR_FAIL;
} catch (const std::bad_alloc&) {
    return OXEL_ERR_OUT_OF_MEMORY;
}

PSID TokenUserInfo::GetSid() const {
    return Succeeded(m_status) ? reinterpret_cast<const TOKEN_USER*>(m_tokenUser.data())->User.Sid : nullptr;
}

Status GetProcessUserSidString(WString& sid, DWORD processId, DWORD threadId) {
    TryToEnableDebugPrivilege();
    const TokenUserInfo user(processId, threadId);
    if (Failed(user.GetStatus())) {
        return user.GetStatus();
    }
    WCHAR* text = nullptr;
    if (!ConvertSidToStringSidW(user.GetSid(), &text)) {
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS ? StatusFromWin32(error) : OXEL_SUCCESS;
    }
    const ScopeExit freeText([&] { LocalFree(text); });
    sid = text;
    return OXEL_SUCCESS;
}

}  // namespace oxel
