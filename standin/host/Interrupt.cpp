#include "standin/host/Interrupt.h"

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "standin/host/Options.h"

namespace oxel::standin {
namespace {

/// Some callers signal both the process and its group. That is one request.
constexpr std::chrono::seconds SAME_REQUEST(1);

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

Interrupt::Interrupt() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_thread = std::thread(&Interrupt::Watch, this);
}

Interrupt::~Interrupt() {
    m_done = true;
    pthread_kill(m_thread.native_handle(), SIGINT);
    m_thread.join();
}

void Interrupt::Watch() {
    const sigset_t signals = StopSignals();
    std::chrono::steady_clock::time_point firstRequest;
    for (int number = 0; sigwait(&signals, &number) == 0 && !m_done;) {
        const auto now = std::chrono::steady_clock::now();
        if (m_stop.request_stop()) {
            firstRequest = now;
        } else if (now - firstRequest > SAME_REQUEST) {
            std::_Exit(static_cast<int>(ExitStatus::Incomplete));
        }
    }
}

}  // namespace oxel::standin
