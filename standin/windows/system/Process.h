// What a process handle stands for. For the stand-in's own sources.
#pragma once

#include <sys/types.h>

#include <memory>
#include <thread>

#include "standin/windows/core/Waitable.h"
#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {

/// A Linux process, and the rights that its handle was opened with.
class ProcessObject final : public Waitable {
public:
    ProcessObject(pid_t processId, DWORD grantedAccess) : id(processId), access(grantedAccess) {}
    ~ProcessObject() override;

    /// From now on the object is signalled when the process ends. False, with the last error, when that cannot be.
    bool WatchForEnd();

    const pid_t id;
    const DWORD access;

private:
    Descriptor m_closing;  ///< Tells the watcher to give up.
    std::thread m_watcher;
};

/// Understands `GetCurrentProcess()`. Null with ERROR_INVALID_HANDLE, or ERROR_ACCESS_DENIED without those rights.
std::shared_ptr<ProcessObject> ProcessOf(HANDLE handle, DWORD neededAccess);

// Exports of ntdll.dll. They know one class of information, the critical-process mark, which only this process sees.
NTSTATUS NtQueryInformationProcess(HANDLE process, ULONG kind, void* information, ULONG size, ULONG* returned);
NTSTATUS NtSetInformationProcess(HANDLE process, ULONG kind, void* information, ULONG size);

}  // namespace oxel::standin
