// Makes the host refuse the threads that one thread starts, as Windows does when it runs out of room for threads.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace oxel::test {

/// While it lives, every thread that the calling thread starts fails to be created; other threads are not touched.
/// The host refuses them because this thread then counts as an account with no room for processes, which only a
/// thread of the host's own root can be made into and out of. It must end on the thread that made it. Whatever it
/// changed it puts back, also when making it fails half-way; where that cannot be done the process ends at once,
/// since a test that went on would run with a thread and a limit that are not what it expects.
class ThreadRefusal {
public:
    ThreadRefusal();
    ThreadRefusal(const ThreadRefusal&) = delete;
    ThreadRefusal& operator=(const ThreadRefusal&) = delete;
    ~ThreadRefusal();

    /// False where the threads cannot be refused; then nothing was changed.
    explicit operator bool() const { return m_changed == Change::Capabilities; }

private:
    /// What has been changed so far, each step after the one before it.
    enum class Change { Nothing, ProcessLimit, User, Capabilities };

    struct Capabilities {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    };

    void Restore();

    Change m_changed = Change::Nothing;
    pid_t m_thread = 0;
    rlimit m_processLimit{};
    Capabilities m_capabilities;
};

}  // namespace oxel::test
