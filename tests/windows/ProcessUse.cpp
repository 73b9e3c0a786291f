#include "ProcessUse.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <stdexcept>
#include <vector>

namespace oxel::test {
namespace {

/// After the last handle, how many values without one end the search.
constexpr ULONG_PTR VALUES_PAST_THE_LAST = 1024;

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

// GetProcessHandleCount would say it in one call, but Wine 8 answers it with zero; and Wine's server may crash while
// it lists the whole system's handles, when processes start and end meanwhile. So each value is asked for: the system
// gives out the lowest free one, a multiple of four.
std::size_t CountHandles() {
    std::size_t handles = 0;
    for (ULONG_PTR value = 4, last = 0; value <= last + 4 * VALUES_PAST_THE_LAST; value += 4) {
        PUBLIC_OBJECT_BASIC_INFORMATION basic{};
        if (NT_SUCCESS(NtQueryObject(reinterpret_cast<HANDLE>(value), ObjectBasicInformation, &basic, sizeof basic,
                                     nullptr))) {
            ++handles;
            last = value;
        }
    }
    return handles;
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
