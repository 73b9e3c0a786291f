#include "standin/siblings/processes/ProcessTable.h"

#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>

#include "platform/ScopeExit.h"
#include "standin/portable/Paths.h"
#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

/// The idle process and the system own no program and no memory of their own.
constexpr ProcessId IDLE_PROCESS = 0;
constexpr ProcessId SYSTEM_PROCESS = 4;

/// Closes a handle on every path.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    [[nodiscard]] HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

Handle OpenProcessFor(ProcessId id, DWORD access) {
    return Handle(OpenProcess(access, FALSE, id));
}

/// Hands each entry of a snapshot of the processes to `visit`, until it returns true.
template <typename Visit>
void ForEachProcess(Visit visit) {
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (BOOL more = snapshot && Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        if (visit(entry)) {
            return;
        }
    }
}

std::string NarrowName(const WCHAR* path) {
    return portable::NarrowText(fs::path(path));
}

/// The command line as the process was given it, or empty.
std::wstring CommandLineOf(ProcessId id) {
    constexpr auto COMMAND_LINE_INFORMATION = static_cast<PROCESSINFOCLASS>(60);
    const Handle process = OpenProcessFor(id, PROCESS_QUERY_LIMITED_INFORMATION);
    ULONG size = 0;
    if (!process) {
        return {};
    }
    NtQueryInformationProcess(process.Get(), COMMAND_LINE_INFORMATION, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(std::max<ULONG>(size, sizeof(UNICODE_STRING)));
    if (NtQueryInformationProcess(process.Get(), COMMAND_LINE_INFORMATION, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &size) < 0) {
        return {};
    }
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    return {text->Buffer, text->Length / sizeof(WCHAR)};
}

}  // namespace

std::vector<ProcessId> ListProcesses() {
    std::vector<ProcessId> ids;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        ids.push_back(entry.th32ProcessID);
        return false;
    });
    std::ranges::sort(ids);
    return ids;
}

bool IsRunning(ProcessId id) {
    if (id == IDLE_PROCESS || id == SYSTEM_PROCESS) {
        return true;
    }
    // Waiting, even for no time, needs the right to wait.
    const Handle process = OpenProcessFor(id, PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);
    return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

bool IsKernelThread(ProcessId id) {
    return id == IDLE_PROCESS || id == SYSTEM_PROCESS;
}

ProcessId ParentOf(ProcessId id) {
    ProcessId parent = 0;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ProcessID != id) {
            return false;
        }
        parent = entry.th32ParentProcessID;
        return true;
    });
    return parent;
}

fs::path ImageOf(ProcessId id, std::error_code& error) {
    const Handle process = OpenProcessFor(id, PROCESS_QUERY_LIMITED_INFORMATION);
    std::wstring image(MAX_PATH, L'\0');
    for (DWORD size = static_cast<DWORD>(image.size()); process;) {
        if (QueryFullProcessImageNameW(process.Get(), 0, image.data(), &size)) {
            error.clear();
            image.resize(size);
            return image;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || image.size() >= 32768) {
            break;
        }
        image.resize(2 * image.size());
        size = static_cast<DWORD>(image.size());
    }
    error.assign(static_cast<int>(GetLastError()), std::system_category());
    return {};
}

std::optional<WString> WindowsImageOf(ProcessId id) {
    std::error_code error;
    const fs::path image = ImageOf(id, error);
    return error ? std::nullopt : portable::ToWindowsPath(image);
}

std::vector<fs::path> CommandLineFilesOf(ProcessId id) {
    const std::wstring line = CommandLineOf(id);
    int count = 0;
    LPWSTR* const arguments = line.empty() ? nullptr : CommandLineToArgvW(line.c_str(), &count);
    if (arguments == nullptr) {
        return {};
    }
    const ScopeExit release([arguments] { LocalFree(arguments); });
    std::vector<fs::path> files;
    for (int index = 1; index < count; ++index) {
        fs::path file(arguments[index]);
        std::error_code error;
        if (file.is_absolute() && (file = fs::canonical(file, error), !error)) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

bool IsAtItsPath(ProcessId /*id*/, const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error);
}

std::vector<MemoryRegion> ModulesOf(ProcessId id, const fs::path& image) {
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, id));
    std::vector<MemoryRegion> modules;
    MODULEENTRY32W entry{.dwSize = sizeof entry};
    for (BOOL more = snapshot && Module32FirstW(snapshot.Get(), &entry); more;
         more = Module32NextW(snapshot.Get(), &entry)) {
        const auto start = reinterpret_cast<std::uintptr_t>(entry.modBaseAddr);
        modules.push_back({.start = start,
                           .end = start + entry.modBaseSize,
                           .readable = true,
                           .executable = true,
                           .name = NarrowName(entry.szExePath)});
    }
    const std::string imageName = portable::NarrowText(image);
    std::stable_partition(modules.begin(), modules.end(),
                          [&](const MemoryRegion& module) { return module.name == imageName; });
    return modules;
}

std::vector<MemoryRegion> RegionsOf(ProcessId id, RegionDetail /*detail*/) {
    const Handle process = OpenProcessFor(id, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
    std::vector<MemoryRegion> regions;
    MEMORY_BASIC_INFORMATION facts{};
    for (std::uintptr_t address = 0;
         process && VirtualQueryEx(process.Get(), reinterpret_cast<void*>(address), &facts, sizeof facts) != 0;
         address = reinterpret_cast<std::uintptr_t>(facts.BaseAddress) + facts.RegionSize) {
        if (facts.State != MEM_COMMIT) {
            continue;
        }
        constexpr DWORD READABLE = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                   PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        constexpr DWORD EXECUTABLE = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        MemoryRegion region{.start = reinterpret_cast<std::uintptr_t>(facts.BaseAddress),
                            .readable = (facts.Protect & READABLE) != 0 && (facts.Protect & PAGE_GUARD) == 0,
                            .executable = (facts.Protect & EXECUTABLE) != 0,
                            // Committed memory is in RAM or in the paging file. Pages that nobody may read, guard
                            // pages among them, cannot be read from outside either without changing the process.
                            .touched = (facts.Protect & READABLE) != 0 && (facts.Protect & PAGE_GUARD) == 0};
        region.end = region.start + facts.RegionSize;
        if (facts.Type == MEM_IMAGE || facts.Type == MEM_MAPPED) {
            WCHAR name[MAX_PATH] = {};
            if (GetMappedFileNameW(process.Get(), facts.BaseAddress, name, MAX_PATH) != 0) {
                region.name = "[" + portable::ToUtf8(name) + "]";  // a device path, not one that opens the file
            }
        }
        regions.push_back(std::move(region));
    }
    return regions;
}

MemoryAccess OpenMemory(ProcessId id) {
    // Each read first asks whether the process is still there, which needs the right to wait.
    constexpr DWORD ACCESS = PROCESS_VM_READ | PROCESS_QUERY_INFORMATION | SYNCHRONIZE;
    auto process = std::make_shared<const Handle>(OpenProcess(ACCESS, FALSE, id));
    return *process ? process : nullptr;
}

std::int64_t ReadMemory(const MemoryAccess& memory, std::uint64_t address, std::span<std::uint8_t> into) {
    const HANDLE process = static_cast<const Handle*>(memory.get())->Get();
    if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
        return 0;
    }
    SIZE_T count = 0;
    const BOOL read = ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
                                        into.data(), into.size(), &count);
    return read || count != 0 ? static_cast<std::int64_t>(count) : -1;
}

}  // namespace oxel::standin
