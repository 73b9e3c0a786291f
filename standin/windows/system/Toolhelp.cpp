// Process and module snapshots, taken from /proc.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tlhelp32.h>

#include "platform/FixedText.h"
#include "standin/windows/Drives.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/HandleTable.h"
#include "standin/windows/files/Descriptor.h"
#include "standin/windows/system/ProcessStatus.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

struct Snapshot final : KernelObject {
    std::vector<PROCESSENTRY32W> processes;
    std::size_t nextProcess = 0;
    std::optional<MODULEENTRY32W> mainModule;
};

std::filesystem::path FolderOf(DWORD processId) {
    return ProcessFolder(processId != 0 ? static_cast<pid_t>(processId) : getpid());
}

std::vector<PROCESSENTRY32W> ListProcesses() {
    std::vector<PROCESSENTRY32W> processes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename();
        pid_t id = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), id).ec != std::errc{}) {
            continue;
        }
        if (const std::optional<ProcessStatus> status = ReadProcessStatus(id)) {
            processes.push_back(
                {sizeof(PROCESSENTRY32W), static_cast<DWORD>(id), static_cast<DWORD>(status->parentId)});
        }
    }
    return processes;
}

std::optional<MODULEENTRY32W> FindModule(const std::filesystem::path& folder, const std::filesystem::path& program) {
    std::uintptr_t base = 0;
    std::uintptr_t top = 0;
    std::ifstream maps(folder / "maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with(' ' + program.native())) {
            std::uintptr_t start = 0;
            char dash = 0;
            std::istringstream(line) >> std::hex >> start >> dash >> top;
            base = base != 0 ? base : start;
        }
    }
    if (base == 0) {
        return std::nullopt;
    }
    MODULEENTRY32W module{sizeof module, reinterpret_cast<BYTE*>(base), static_cast<DWORD>(top - base), {}};
    SetFieldText(module.szExePath, ToWindowsPath(program).value_or(WString()));
    return module;
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    if (FaultInjected(__func__)) {
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<Snapshot>();
    if (flags == TH32CS_SNAPPROCESS) {
        snapshot->processes = ListProcesses();
    } else {
        std::error_code error;
        const auto program = std::filesystem::read_symlink(FolderOf(processId) / "exe", error);
        if (error) {
            const bool denied = error == std::errc::permission_denied;
            return Fail(denied ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
        }
        snapshot->mainModule = FindModule(FolderOf(processId), program);
    }
    HANDLE handle = AddHandle(std::move(snapshot));
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    if (const auto object = ObjectOf<Snapshot>(snapshot)) {
        object->nextProcess = 0;
    }
    return Process32NextW(snapshot, entry);
}

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    const auto object = ObjectOf<Snapshot>(snapshot);
    if (!object) {
        return FALSE;
    }
    if (object->nextProcess == object->processes.size()) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    *entry = object->processes[object->nextProcess++];
    return TRUE;
}

BOOL Module32FirstW(HANDLE snapshot, MODULEENTRY32W* entry) {
    const auto object = ObjectOf<Snapshot>(snapshot);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    if (!object->mainModule) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    *entry = *object->mainModule;
    return TRUE;
}

BOOL Toolhelp32ReadProcessMemory(DWORD processId, const void* address, void* buffer, SIZE_T size, SIZE_T* bytesRead) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    const Descriptor memory(open((FolderOf(processId) / "mem").c_str(), O_RDONLY | O_CLOEXEC));
    const ssize_t count = memory ? pread(memory.Get(), buffer, size, reinterpret_cast<off_t>(address)) : -1;
    if (!HostCallSucceeded(count)) {
        return FALSE;
    }
    *bytesRead = static_cast<SIZE_T>(count);
    return TRUE;
}
