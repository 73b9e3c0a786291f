#include "support/ThreadRefusal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace oxel::test {
namespace {

constexpr uid_t NOBODY = 65534;
constexpr uid_t UNCHANGED = static_cast<uid_t>(-1);

}  // namespace

// The system calls are made directly: the C library would change the ids and capabilities of every thread.
ThreadRefusal::ThreadRefusal() {
    if (geteuid() != 0 || getuid() != 0 || syscall(SYS_capget, &m_capabilities.header, m_capabilities.data) != 0 ||
        getrlimit(RLIMIT_NPROC, &m_processLimit) != 0) {
        return;
    }
    // Root's own threads are never counted against the limit, nor are threads that may lift it.
    Capabilities limited = m_capabilities;
    for (const int capability : {CAP_SYS_RESOURCE, CAP_SYS_ADMIN}) {
        limited.data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    const rlimit noRoom{0, m_processLimit.rlim_max};
    if (setrlimit(RLIMIT_NPROC, &noRoom) != 0) {
        return;
    }
    if (syscall(SYS_setresuid, NOBODY, UNCHANGED, UNCHANGED) != 0) {
        setrlimit(RLIMIT_NPROC, &m_processLimit);
        return;
    }
    m_active = syscall(SYS_capset, &limited.header, limited.data) == 0;
    if (!m_active) {
        syscall(SYS_setresuid, 0, UNCHANGED, UNCHANGED);
        setrlimit(RLIMIT_NPROC, &m_processLimit);
    }
}

ThreadRefusal::~ThreadRefusal() {
    if (m_active) {
        syscall(SYS_capset, &m_capabilities.header, m_capabilities.data);
        syscall(SYS_setresuid, 0, UNCHANGED, UNCHANGED);
        setrlimit(RLIMIT_NPROC, &m_processLimit);
    }
}

}  // namespace oxel::test
