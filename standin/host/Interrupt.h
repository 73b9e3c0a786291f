// Turns Ctrl-C and SIGTERM into a stop request. Asking again, a moment later, ends the process at once.
#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace oxel::standin {

class Interrupt {
public:
    /// Must come before any other thread is started, so that they all leave the signals to this one.
    Interrupt();
    ~Interrupt();

    [[nodiscard]] std::stop_token Token() const { return m_stop.get_token(); }

private:
    void Watch();

    std::stop_source m_stop;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

}  // namespace oxel::standin
