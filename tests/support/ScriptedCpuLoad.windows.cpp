#include "support/ScriptedCpuLoad.h"

#include <windows.h>

#include <atomic>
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

struct ScriptedCpuLoad::Script {
    Script(unsigned others, unsigned mine) : otherProcesses(others), thisProcess(mine), claimed(Claim(this)) {}
    ~Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    static Script* Claim(Script* script) {
        Script* none = nullptr;
        if (!live.compare_exchange_strong(none, script)) {
            throw std::logic_error("Only one ScriptedCpuLoad may live at a time");
        }
        return script;
    }

    // Each call is one more second of the machine: the kernel time holds the idle time, as the system's does.
    static BOOL WINAPI SystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user) {
        Script& self = *live.load();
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
        Script& self = *live.load();
        const BOOL found = self.processTimes.Original()(process, creation, exit, kernel, user);
        if (found && GetProcessId(process) == GetCurrentProcessId()) {
            const std::scoped_lock lock(self.mutex);
            *kernel = AsFileTime(0);
            *user = AsFileTime(self.own);
        }
        return found;
    }

    /// Found by the redirected calls, which may come on any thread once a patch is written: so it is in place before.
    static inline std::atomic<Script*> live = nullptr;

    std::mutex mutex;  ///< Over the load and the totals.
    unsigned otherProcesses;
    unsigned thisProcess;
    std::uint64_t idle = 0;  ///< The totals so far, since the scripted machine started.
    std::uint64_t user = 0;
    std::uint64_t own = 0;

    Script* claimed;  ///< This, claimed before the patches are written.
    TypedImportPatch<decltype(GetProcessTimes)> processTimes{"kernel32.dll", "GetProcessTimes", &ProcessTimes};
    TypedImportPatch<decltype(GetSystemTimes)> systemTimes{"kernel32.dll", "GetSystemTimes", &SystemTimes};
};

ScriptedCpuLoad::ScriptedCpuLoad(unsigned otherProcesses, unsigned thisProcess) {
    if (otherProcesses + thisProcess > 100) {
        throw std::invalid_argument("A load beyond the whole machine");
    }
    try {
        m_script = std::make_unique<Script>(otherProcesses, thisProcess);
    } catch (...) {
        Script::live = nullptr;
        throw;
    }
}

ScriptedCpuLoad::~ScriptedCpuLoad() {
    m_script.reset();  // The imports' old targets are back before the script is no longer found.
    Script::live = nullptr;
}

void ScriptedCpuLoad::Change(unsigned otherProcesses, unsigned thisProcess) {
    if (otherProcesses + thisProcess > 100) {
        throw std::invalid_argument("A load beyond the whole machine");
    }
    const std::scoped_lock lock(m_script->mutex);
    m_script->otherProcesses = otherProcesses;
    m_script->thisProcess = thisProcess;
}

}  // namespace oxel::test
