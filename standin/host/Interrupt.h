// Turns Ctrl-C, and SIGTERM or a closed console, into a stop request. Asking again, a moment later, ends the process
// at once.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "standin/host/StopRequest.h"

namespace oxel::standin {

class Interrupt {
public:
    /// Must come before any other thread is started, so that they all leave the signals to the one that waits.
    Interrupt();
    ~Interrupt();

    [[nodiscard]] const StopRequest& Stop() const { return m_stop; }

private:
    struct Watch;  ///< How the system's requests reach Request(): one implementation for each system.

    /// Takes one request, on whichever thread the system delivers it.
    void Request();

    StopRequest m_stop;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_firstRequest;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace oxel::standin
