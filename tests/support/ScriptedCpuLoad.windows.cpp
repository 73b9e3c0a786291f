#include "support/ScriptedCpuLoad.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

constexpr std::uint64_t SECOND = 10'000'000;  ///< In the 100 ns units of the times

FILETIME AsFileTime(std::uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

struct ScriptedCpuLoad::Script : LivePatches<Script> {
    Script(unsigned others, unsigned mine)
        : LivePatches("ScriptedCpuLoad"), otherProcesses(others), thisProcess(mine) {}

    // Each call is one more second of the machine: the kernel time holds the idle time, as the system's does.
    static BOOL WINAPI SystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user) {
        Script& self = Live();
        const std::scoped_lock lock(self.mutex);
        const unsigned busy = self.otherProcesses + self.thisProcess;
        self.idle += SECOND * (100 - busy) / 100;
        self.user += SECOND * busy / 100;
        self.own += SECOND * self.thisProcess / 100;
        if (idle != nullptr) {
            *idle = AsFileTime(self.idle);
        }
        if (kernel != nullptr) {
            *kernel = AsFileTime(self.idle);
        }
        if (user != nullptr) {
            *user = AsFileTime(self.user);
        }
        return TRUE;
    }

    static BOOL WINAPI ProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel,
                                    FILETIME* user) {
        Script& self = Live();
        const BOOL found = self.processTimes.Original()(process, creation, exit, kernel, user);
        if (found && GetProcessId(process) == GetCurrentProcessId()) {
            const std::scoped_lock lock(self.mutex);
            *kernel = AsFileTime(0);
            *user = AsFileTime(self.own);
        }
        return found;
    }

    std::mutex mutex;  ///< Over the load and the totals.
    unsigned otherProcesses;
    unsigned thisProcess;
    std::uint64_t idle = 0;  ///< The totals so far, since the scripted machine started.
    std::uint64_t user = 0;
    std::uint64_t own = 0;
    TypedImportPatch<decltype(GetProcessTimes)> processTimes{"kernel32.dll", "GetProcessTimes", &ProcessTimes};
    TypedImportPatch<decltype(GetSystemTimes)> systemTimes{"kernel32.dll", "GetSystemTimes", &SystemTimes};
};

ScriptedCpuLoad::ScriptedCpuLoad(unsigned otherProcesses, unsigned thisProcess) {
    if (otherProcesses + thisProcess > 100) {
        throw std::invalid_argument("A load beyond the whole machine");
    }
    m_script = std::make_unique<Script>(otherProcesses, thisProcess);
}

ScriptedCpuLoad::~ScriptedCpuLoad() = default;

void ScriptedCpuLoad::Change(unsigned otherProcesses, unsigned thisProcess) {
    if (otherProcesses + thisProcess > 100) {
        throw std::invalid_argument("A load beyond the whole machine");
    }
    const std::scoped_lock lock(m_script->mutex);
    m_script->otherProcesses = otherProcesses;
    m_script->thisProcess = thisProcess;
}

}  // namespace oxel::test
