// The mark that makes a process critical to the system.

#include <mutex>
#include <set>

#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/security/Tokens.h"
#include "standin/windows/system/Process.h"

namespace oxel::standin {
namespace {

constexpr ULONG PROCESS_BREAK_ON_TERMINATION = 29;

enum Outcome : ULONG {
    Success = 0,
    InvalidInfoClass = 0xC0000003,
    InfoLengthMismatch = 0xC0000004,
    InvalidHandle = 0xC0000008,
    AccessDenied = 0xC0000022,
    PrivilegeNotHeld = 0xC0000061,
};

struct CriticalProcesses {
    std::mutex mutex;
    std::set<pid_t> ids;
};

/// Checks the request, then runs `action(ids of the critical processes, id of this one)`.
template <class Action>
ULONG OnMark(const char* call, HANDLE handle, DWORD neededAccess, ULONG kind, ULONG size, Action action) {
    if (const auto error = InjectedError(call)) {
        return *error;
    }
    if (kind != PROCESS_BREAK_ON_TERMINATION) {
        return InvalidInfoClass;
    }
    if (size != sizeof(ULONG)) {
        return InfoLengthMismatch;
    }
    const auto process = ProcessOf(handle, neededAccess);
    if (!process) {
        return GetLastError() == ERROR_ACCESS_DENIED ? AccessDenied : InvalidHandle;
    }
    auto& critical = Immortal<CriticalProcesses>();
    const std::scoped_lock lock(critical.mutex);
    return action(critical.ids, process->id);
}

}  // namespace

NTSTATUS NtQueryInformationProcess(HANDLE process, ULONG kind, void* information, ULONG size, ULONG* returned) {
    const auto read = [&](const std::set<pid_t>& critical, pid_t id) {
        *static_cast<ULONG*>(information) = critical.contains(id) ? 1 : 0;
        if (returned) {
            *returned = size;
        }
        return Success;
    };
    return static_cast<NTSTATUS>(OnMark(__func__, process, PROCESS_QUERY_LIMITED_INFORMATION, kind, size, read));
}

NTSTATUS NtSetInformationProcess(HANDLE process, ULONG kind, void* information, ULONG size) {
    const auto write = [&](std::set<pid_t>& critical, pid_t id) {
        if (!IsPrivilegeEnabled(SE_DEBUG_NAME)) {
            return PrivilegeNotHeld;
        }
        if (*static_cast<const ULONG*>(information) != 0) {
            critical.insert(id);
        } else {
            critical.erase(id);
        }
        return Success;
    };
    return static_cast<NTSTATUS>(OnMark(__func__, process, PROCESS_SET_INFORMATION, kind, size, write));
}

}  // namespace oxel::standin
