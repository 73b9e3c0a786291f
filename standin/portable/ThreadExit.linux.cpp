/*
 * Keeps each thread's cleanups in a thread_local object whose destructor runs them from the back
 * of the list.
 */
#include "standin/portable/ThreadExit.h"

#include <utility>
#include <vector>

namespace oxel::portable {
namespace {

class Cleanups {
public:
    Cleanups() = default;
    Cleanups(const Cleanups&) = delete;
    Cleanups& operator=(const Cleanups&) = delete;
    ~Cleanups() {
        while (!m_entries.empty()) {
            const auto [cleanup, value] = m_entries.back();
            // The entry is taken out before its cleanup runs, so one that the cleanup adds is
            // simply the next at the back.
            m_entries.pop_back();
            cleanup(value);
        }
    }

    void Add(ThreadCleanup cleanup, void* value) { m_entries.emplace_back(cleanup, value); }

private:
    std::vector<std::pair<ThreadCleanup, void*>> m_entries;
};

thread_local Cleanups t_cleanups;

}  // namespace

bool AtThreadExit(ThreadCleanup cleanup, void* value) {
    t_cleanups.Add(cleanup, value);
    return true;
}

}  // namespace oxel::portable
