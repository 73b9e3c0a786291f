#include "standin/windows/system/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "standin/windows/core/Errors.h"

using namespace oxel::standin;

std::shared_ptr<ProcessObject> oxel::standin::ProcessOf(HANDLE handle, DWORD neededAccess) {
    if (handle == GetCurrentProcess()) {
        return std::make_shared<ProcessObject>(getpid(), PROCESS_ALL_ACCESS);
    }
    auto process = ObjectOf<ProcessObject>(handle);
    if (process && (process->access & neededAccess) != neededAccess) {
        return Fail<std::shared_ptr<ProcessObject>>(ERROR_ACCESS_DENIED);
    }
    return process;
}

HANDLE GetCurrentProcess() {
    return INVALID_HANDLE_VALUE;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
    if (FaultInjected(__func__)) {
        return nullptr;
    }
    const auto id = static_cast<pid_t>(processId);
    if (id <= 0) {  // Linux would take these as whole groups of processes.
        return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
    }
    if (kill(id, 0) != 0 && (errno != EPERM || access != PROCESS_QUERY_LIMITED_INFORMATION)) {
        return Fail<HANDLE>(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    }
    const DWORD implied = (access & PROCESS_QUERY_INFORMATION) != 0 ? PROCESS_QUERY_LIMITED_INFORMATION : 0;
    auto process = std::make_shared<ProcessObject>(id, access | implied);
    return (access & SYNCHRONIZE) == 0 || process->WatchForEnd() ? AddHandle(std::move(process)) : nullptr;
}
