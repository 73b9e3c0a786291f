#include "support/ThreadRefusal.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>

namespace oxel::test {
namespace {

constexpr uid_t ROOT = 0;
constexpr uid_t NOBODY = 65534;
constexpr uid_t UNCHANGED = static_cast<uid_t>(-1);

/// The host spares the threads of its own root from the limit, but not those of a root that a namespace maps to
/// another account: there every thread of the process would be refused.
bool IsHostsRoot() {
    if (geteuid() != ROOT || getuid() != ROOT) {
        return false;
    }
    std::ifstream map("/proc/self/uid_map");
    for (std::uint64_t inside = 0, outside = 0, count = 0; map >> inside >> outside >> count;) {
        if (inside == ROOT) {
            return outside == ROOT;
        }
    }
    return false;
}

[[noreturn]] void Abandon(const char* what) {
    std::fprintf(stderr, "ThreadRefusal: %s; the process cannot go on as it was.\n", what);
    std::abort();
}

}  // namespace

struct ThreadRefusal::Change {
    /// What has been changed so far, each step after the one before it.
    enum class Step { Nothing, ProcessLimit, User, Capabilities };

    struct Capabilities {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    };

    Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change() { Restore(); }

    void Restore();

    Step m_changed = Step::Nothing;
    pid_t m_thread = 0;
    rlimit m_processLimit{};
    Capabilities m_capabilities;
};

ThreadRefusal::ThreadRefusal() : m_change(std::make_unique<Change>()) {}

ThreadRefusal::~ThreadRefusal() = default;

ThreadRefusal::operator bool() const {
    return m_change->m_changed == Change::Step::Capabilities;
}

const char* ThreadRefusal::WhatItNeeds() {
    return "Only a thread of the host's root can be refused threads.";
}

// The system calls are made directly: the C library would change the ids and capabilities of every thread.
ThreadRefusal::Change::Change() : m_thread(static_cast<pid_t>(syscall(SYS_gettid))) {
    if (!IsHostsRoot() || syscall(SYS_capget, &m_capabilities.header, m_capabilities.data) != 0 ||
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
    m_changed = Step::ProcessLimit;
    if (syscall(SYS_setresuid, NOBODY, UNCHANGED, UNCHANGED) != 0) {
        Restore();
        return;
    }
    m_changed = Step::User;
    if (syscall(SYS_capset, &limited.header, limited.data) != 0) {
        Restore();
        return;
    }
    m_changed = Step::Capabilities;
}

void ThreadRefusal::Change::Restore() {
    if (m_changed == Step::Nothing) {
        return;
    }
    if (syscall(SYS_gettid) != m_thread) {
        Abandon("ended on another thread than the one it changed");
    }
    if (m_changed == Step::Capabilities && syscall(SYS_capset, &m_capabilities.header, m_capabilities.data) != 0) {
        Abandon("the thread's capabilities could not be given back");
    }
    if (m_changed >= Step::User && syscall(SYS_setresuid, ROOT, UNCHANGED, UNCHANGED) != 0) {
        Abandon("the thread's user could not be given back");
    }
    if (setrlimit(RLIMIT_NPROC, &m_processLimit) != 0) {
        Abandon("the process's limit could not be given back");
    }
    m_changed = Step::Nothing;
}

}  // namespace oxel::test
