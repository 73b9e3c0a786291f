// Makes the host refuse the threads that one thread starts, as Windows does when it runs out of room for threads.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>

namespace oxel::test {

/// While it lives, every thread that the calling thread starts fails to be created; other threads are not touched.
/// The host refuses them because this thread then counts as an account with no room for processes, which only a
/// thread of root can be made into and out of.
class ThreadRefusal {
public:
    ThreadRefusal();
    ThreadRefusal(const ThreadRefusal&) = delete;
    ThreadRefusal& operator=(const ThreadRefusal&) = delete;
    ~ThreadRefusal();

    /// False where the threads cannot be refused; then nothing was changed.
    explicit operator bool() const { return m_active; }

private:
    struct Capabilities {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    };

    bool m_active = false;
    rlimit m_processLimit{};
    Capabilities m_capabilities;
};

}  // namespace oxel::test
