#include "support/CriticalMark.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

namespace oxel::test {
namespace {

constexpr ULONG BREAK_ON_TERMINATION = 29;  ///< The class of process information that the mark is

using QueryInformation = LONG(NTAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
using SetInformation = LONG(NTAPI*)(HANDLE, ULONG, void*, ULONG);

template <class Function>
Function NtdllExport(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(TEXT("ntdll.dll")), name)));
}

LONG SetMark(bool critical) {
    const auto set = NtdllExport<SetInformation>("NtSetInformationProcess");
    ULONG mark = critical ? 1 : 0;
    return set != nullptr ? set(GetCurrentProcess(), BREAK_ON_TERMINATION, &mark, sizeof mark) : -1;
}

/// Enables the debug privilege, which the mark needs, while it lives, and puts back what was before.
class DebugPrivilege {
public:
    DebugPrivilege() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            return;
        }
        m_token.reset(token);
        TOKEN_PRIVILEGES enabled{.PrivilegeCount = 1, .Privileges = {{.Attributes = SE_PRIVILEGE_ENABLED}}};
        DWORD size = sizeof m_before;
        m_changed = LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &enabled.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &enabled, sizeof m_before, &m_before, &size);
    }
    DebugPrivilege(const DebugPrivilege&) = delete;
    DebugPrivilege& operator=(const DebugPrivilege&) = delete;
    ~DebugPrivilege() {
        if (m_changed) {
            AdjustTokenPrivileges(m_token.get(), FALSE, &m_before, 0, nullptr, nullptr);
        }
    }

private:
    std::unique_ptr<void, decltype(&CloseHandle)> m_token{nullptr, CloseHandle};
    TOKEN_PRIVILEGES m_before{};
    bool m_changed = false;
};

}  // namespace

bool SystemKeepsCriticalMarks() {
    const auto query = NtdllExport<QueryInformation>("NtQueryInformationProcess");
    ULONG mark = 0;
    return query != nullptr && query(GetCurrentProcess(), BREAK_ON_TERMINATION, &mark, sizeof mark, nullptr) >= 0;
}

ScopedCriticalMark::ScopedCriticalMark(bool critical) {
    if (SetMark(critical) < 0) {
        throw std::runtime_error("NtSetInformationProcess refused the critical mark");
    }
}

ScopedCriticalMark::~ScopedCriticalMark() {
    const DebugPrivilege privilege;
    SetMark(false);
}

}  // namespace oxel::test
