// Ending a process, and waiting for its end.

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <iterator>
#include <mutex>
#include <vector>

#include "standin/windows/TerminationPermit.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/system/Process.h"

namespace oxel::standin {
namespace {

struct Permits {
    std::mutex mutex;
    std::vector<const TerminationPermit*> all;
};

Descriptor OpenPidfd(DWORD processId) {
    return Descriptor(static_cast<int>(syscall(SYS_pidfd_open, processId, 0)));
}

}  // namespace

TerminationPermit::TerminationPermit(DWORD processId) : m_processId(processId), m_process(OpenPidfd(processId)) {
    auto& permits = Immortal<Permits>();
    const std::scoped_lock lock(permits.mutex);
    permits.all.push_back(this);
}

TerminationPermit::~TerminationPermit() {
    auto& permits = Immortal<Permits>();
    const std::scoped_lock lock(permits.mutex);
    std::erase(permits.all, this);
}

ProcessObject::~ProcessObject() {
    if (m_watcher.joinable()) {
        eventfd_write(m_closing.Get(), 1);
        m_watcher.join();
    }
}

bool ProcessObject::WatchForEnd() {
    Descriptor process = OpenPidfd(id);
    if (!HostCallSucceeded(process.Get())) {
        return false;
    }
    m_closing = Descriptor(eventfd(0, EFD_CLOEXEC));
    if (!HostCallSucceeded(m_closing.Get())) {
        return false;
    }
    m_watcher = std::thread([this, process = std::move(process)] {
        pollfd watched[] = {{process.Get(), POLLIN, 0}, {m_closing.Get(), POLLIN, 0}};
        while (poll(watched, std::size(watched), -1) < 0 && errno == EINTR) {
        }
        if (watched[0].revents != 0) {
            Signal();
        }
    });
    return true;
}

}  // namespace oxel::standin

using namespace oxel::standin;

BOOL TerminateProcess(HANDLE process, UINT /*exitCode*/) {
    const auto object = ProcessOf(process, PROCESS_TERMINATE);
    if (!object || FaultInjected(__func__)) {
        return FALSE;
    }
    auto& permits = Immortal<Permits>();
    const std::scoped_lock lock(permits.mutex);
    for (const TerminationPermit* permit : permits.all) {
        if (permit->m_processId == static_cast<DWORD>(object->id)) {
            return HostCallSucceeded(syscall(SYS_pidfd_send_signal, permit->m_process.Get(), SIGKILL, nullptr, 0));
        }
    }
    return Fail(ERROR_ACCESS_DENIED);
}
