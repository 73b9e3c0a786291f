// How much processor time the machine and this process have used.

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "standin/windows/CpuLoad.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Time.h"
#include "standin/windows/system/Process.h"
#include "standin/windows/system/ProcessStatus.h"

using namespace oxel::standin;

namespace {

constexpr FileTicks ONE_PERCENT = std::chrono::milliseconds(10);

struct Times {
    FileTicks idle{};
    FileTicks kernel{};  ///< Without the idle time.
    FileTicks user{};
};

struct DictatedLoad {
    unsigned otherProcesses = 0;
    unsigned thisProcess = 0;
    Times system;
    Times process;
};
constinit std::mutex g_dictatedMutex;
constinit std::optional<DictatedLoad> g_dictated;

std::optional<Times> ReadSystemTimes() {
    if (const std::scoped_lock lock(g_dictatedMutex); g_dictated) {
        const unsigned busy = g_dictated->otherProcesses + g_dictated->thisProcess;
        g_dictated->system.user += busy * ONE_PERCENT;
        g_dictated->system.idle += std::chrono::seconds(1) - busy * ONE_PERCENT;
        g_dictated->process.user += g_dictated->thisProcess * ONE_PERCENT;
        return g_dictated->system;
    }
    std::ifstream file("/proc/stat");
    std::string label;
    std::int64_t user = 0, nice = 0, system = 0, idle = 0, ioWait = 0, interrupts = 0, softInterrupts = 0;
    if (!(file >> label >> user >> nice >> system >> idle >> ioWait >> interrupts >> softInterrupts)) {
        return std::nullopt;
    }
    const FileTicks jiffy = FileTicks(std::chrono::seconds(1)) / sysconf(_SC_CLK_TCK);
    return Times{(idle + ioWait) * jiffy, (system + interrupts + softInterrupts) * jiffy, (user + nice) * jiffy};
}

Times ReadProcessTimes() {
    if (const std::scoped_lock lock(g_dictatedMutex); g_dictated) {
        return g_dictated->process;
    }
    const auto ticks = [](timeval time) -> FileTicks {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {.kernel = ticks(usage.ru_stime), .user = ticks(usage.ru_utime)};
}

}  // namespace

ScopedCpuLoad::ScopedCpuLoad(unsigned otherProcesses, unsigned thisProcess) {
    Change(otherProcesses, thisProcess);
}

ScopedCpuLoad::~ScopedCpuLoad() {
    const std::scoped_lock lock(g_dictatedMutex);
    g_dictated.reset();
}

void ScopedCpuLoad::Change(unsigned otherProcesses, unsigned thisProcess) {
    const std::scoped_lock lock(g_dictatedMutex);
    DictatedLoad& load = g_dictated ? *g_dictated : g_dictated.emplace();
    load.otherProcesses = otherProcesses;
    load.thisProcess = thisProcess;
}

BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user) {
    if (FaultInjected(__func__)) {
        return FALSE;
    }
    const std::optional<Times> times = ReadSystemTimes();
    if (!times) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    *idle = ToFileTime(times->idle);
    *kernel = ToFileTime(times->kernel + times->idle);
    *user = ToFileTime(times->user);
    return TRUE;
}

BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user) {
    const auto object = ProcessOf(process, PROCESS_QUERY_LIMITED_INFORMATION);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    const std::optional<ProcessStatus> status = ReadProcessStatus(object->id);
    if (!status) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    const Times times =
        object->id == getpid() ? ReadProcessTimes() : Times{.kernel = status->kernelTime, .user = status->userTime};
    *creation = status->creationTime;
    *exit = FILETIME{};
    *kernel = ToFileTime(times.kernel);
    *user = ToFileTime(times.user);
    return TRUE;
}
