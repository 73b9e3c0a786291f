#include "ProcessUse.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <stdexcept>
#include <vector>

namespace oxel::test {
namespace {

// The system's list of handles with whole process ids, which mingw-w64's <winternl.h> lacks: its own list has 16
// bits of each id. So the function is declared here with the class as a plain number.
constexpr ULONG SYSTEM_EXTENDED_HANDLE_INFORMATION = 64;
constexpr LONG STATUS_INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(NTAPI*)(ULONG infoClass, void* buffer, ULONG size, ULONG* needed);

struct HandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
};
static_assert(sizeof(HandleEntry) == 40);

/// The list begins with the number of entries and a reserved word.
constexpr std::size_t LIST_HEADER_WORDS = 2;

int CountThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("CreateToolhelp32Snapshot failed");
    }
    int threads = 0;
    THREADENTRY32 thread{.dwSize = sizeof(THREADENTRY32)};
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
        threads += thread.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return threads;
}

// GetProcessHandleCount would say it in one call, but Wine 8 answers it with zero.
std::size_t CountHandles() {
    static const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(TEXT("ntdll.dll")), "NtQuerySystemInformation")));
    std::vector<ULONG_PTR> buffer(1 << 16);
    for (;;) {
        const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        ULONG needed = 0;
        const LONG status = query(SYSTEM_EXTENDED_HANDLE_INFORMATION, buffer.data(), size, &needed);
        if (status == STATUS_INFO_LENGTH_MISMATCH) {
            buffer.resize(2 * buffer.size());  // other processes may open handles meanwhile
            continue;
        }
        if (status < 0) {
            throw std::runtime_error("NtQuerySystemInformation failed");
        }
        const ULONG_PTR count = buffer[0];
        const auto* entries = reinterpret_cast<const HandleEntry*>(buffer.data() + LIST_HEADER_WORDS);
        if (count > (buffer.size() - LIST_HEADER_WORDS) * sizeof(ULONG_PTR) / sizeof(HandleEntry)) {
            throw std::runtime_error("the list of handles overruns its buffer");
        }
        std::size_t handles = 0;
        for (ULONG_PTR index = 0; index < count; ++index) {
            handles += entries[index].processId == GetCurrentProcessId() ? 1 : 0;
        }
        return handles;
    }
}

}  // namespace

ProcessUse MeasureProcess() {
    ProcessUse use{.threads = CountThreads(), .handles = CountHandles()};
    // On Windows the same as the private bytes, which Wine leaves zero.
    PROCESS_MEMORY_COUNTERS memory{.cb = sizeof(PROCESS_MEMORY_COUNTERS)};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        throw std::runtime_error("GetProcessMemoryInfo failed");
    }
    use.committedBytes = memory.PagefileUsage;
    return use;
}

}  // namespace oxel::test
