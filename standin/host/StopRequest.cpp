#include "standin/host/StopRequest.h"

#include <algorithm>
#include <utility>

namespace oxel::standin {

StopRequest::Hook::Hook(const StopRequest& stop, std::function<void()> action)
    : m_stop(stop), m_action(std::move(action)) {
    const std::lock_guard lock(m_stop.m_mutex);
    if (m_stop.Requested()) {
        m_action();
    } else {
        m_stop.m_hooks.push_back(this);
    }
}

StopRequest::Hook::~Hook() {
    const std::lock_guard lock(m_stop.m_mutex);  // waits for the action, if it is running
    std::erase(m_stop.m_hooks, this);
}

bool StopRequest::Request() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_source.request_stop()) {
            return false;
        }
        for (Hook* const hook : m_hooks) {
            hook->m_action();
        }
        m_hooks.clear();
    }
    m_asked.notify_all();
    return true;
}

bool StopRequest::WaitFor(std::chrono::milliseconds time) const {
    std::unique_lock lock(m_mutex);
    return m_asked.wait_for(lock, time, [this] { return Requested(); });
}

}  // namespace oxel::standin
