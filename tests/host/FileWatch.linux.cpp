/*
 * Has inotify queue a notice for each open or read from construction on, so use that comes before
 * WaitForUse is called still counts. The destructor closes the descriptor, and the watch goes with
 * it.
 */
#include "FileWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <system_error>

namespace oxel::test {

constexpr int WAIT_MS = 60'000;

struct FileWatch::Watch {
    int descriptor = -1;
};

FileWatch::FileWatch(const std::filesystem::path& watched) : m_watch(std::make_unique<Watch>()) {
    m_watch->descriptor = inotify_init1(IN_CLOEXEC);
    if (m_watch->descriptor < 0 || inotify_add_watch(m_watch->descriptor, watched.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(m_watch->descriptor);
        throw std::system_error(error, std::generic_category(), watched.string());
    }
}

FileWatch::~FileWatch() {
    close(m_watch->descriptor);
}

bool FileWatch::WaitForUse() {
    pollfd ready{.fd = m_watch->descriptor, .events = POLLIN};
    char events[4096];
    // poll gives 0 when the minute passes without a notice.
    return poll(&ready, 1, WAIT_MS) == 1 && read(m_watch->descriptor, events, sizeof events) > 0;
}

bool FileWatch::SeesUse() {
    return true;
}

}  // namespace oxel::test
