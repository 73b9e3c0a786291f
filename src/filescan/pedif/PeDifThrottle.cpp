/*
 * Keeps the times of the latest restores and raises a flag when they come too close together. No
 * timer lowers the flag: a suspension lasts until ResumeIfDue is called late enough, or Reset is.
 */
#include "filescan/pedif/PeDifThrottle.h"

#include <windows.h>

#include <cstddef>

#include "platform/Log.h"

namespace oxel {
namespace {

constexpr std::size_t RESTORES_PER_WINDOW = 9;
constexpr std::int64_t WINDOW_SECONDS = 900;
constexpr std::int64_t SUSPENSION_SECONDS = 86'400;

}  // namespace

PeDifThrottle& PeDifThrottle::Instance() {
    static PeDifThrottle s_throttle;
    return s_throttle;
}

void PeDifThrottle::Reset() {
    const std::scoped_lock lock(m_lock);
    Resume();
}

void PeDifThrottle::ResumeIfDue() {
    if (!m_suspended) {
        return;
    }
    const std::scoped_lock lock(m_lock);
    const std::int64_t elapsed = _time64(nullptr) - m_suspendedSince;
    // The flag is tested again because another thread may have resumed while this one waited for
    // the lock.
    if (m_suspended && (elapsed < 0 || elapsed > SUSPENSION_SECONDS)) {
        LOG_TRACE << "Enable PeDif scan.";
        Resume();
    }
}

void PeDifThrottle::CountRestore() {
    const std::scoped_lock lock(m_lock);
    const std::int64_t now = _time64(nullptr);
    if (m_restoreTimes.size() == RESTORES_PER_WINDOW) {
        // Compares the tenth restore with the first of the nine before it. If that one was at
        // second 0, a tenth at 850 suspends and one at 901 does not.
        const std::int64_t elapsed = now - m_restoreTimes.front();
        if (elapsed > 0 && elapsed <= WINDOW_SECONDS) {
            LOG_TRACE << "Disable PeDif scan.";
            m_suspended = true;
            m_suspendedSince = now;
        }
        m_restoreTimes.pop_front();
    }
    m_restoreTimes.push_back(now);
}

void PeDifThrottle::Resume() {
    m_suspended = false;
    m_suspendedSince = 0;
    m_restoreTimes.clear();
}

}  // namespace oxel
