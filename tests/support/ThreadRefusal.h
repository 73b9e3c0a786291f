// Makes the host refuse the threads that one thread starts, as Windows does when it runs out of room for threads.
#pragma once

#include <memory>

namespace oxel::test {

/// While it lives, every thread that the calling thread starts fails to be created; other threads are not touched.
/// On Linux the host refuses them because this thread then counts as an account with no room for processes, which
/// only a thread of the host's own root can be made into and out of. Windows has no such limit for one thread, so
/// there the test program's imports of the calls that start threads refuse them. It must end on the thread that made
/// it. Whatever it changed it puts back, also when making it fails half-way; where that cannot be done the process
/// ends at once, since a test that went on would run with a thread and a limit that are not what it expects.
class ThreadRefusal {
public:
    ThreadRefusal();
    ThreadRefusal(const ThreadRefusal&) = delete;
    ThreadRefusal& operator=(const ThreadRefusal&) = delete;
    ~ThreadRefusal();

    /// False where the threads cannot be refused; then nothing was changed.
    explicit operator bool() const;

    /// Why the threads cannot be refused here, for a test's skip.
    static const char* WhatItNeeds();

private:
    struct Change;  ///< What each system changed.
    std::unique_ptr<Change> m_change;
};

}  // namespace oxel::test
