#include "standin/host/Interrupt.h"

#include <cstdlib>

#include "standin/host/Options.h"

namespace oxel::standin {
namespace {

/// Some callers signal both the process and its group. That is one request.
constexpr std::chrono::seconds SAME_REQUEST(1);

}  // namespace

void Interrupt::Request() {
    const std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_stop.Request()) {
        m_firstRequest = now;
    } else if (now - m_firstRequest > SAME_REQUEST) {
        std::_Exit(static_cast<int>(ExitStatus::Incomplete));
    }
}

}  // namespace oxel::standin
