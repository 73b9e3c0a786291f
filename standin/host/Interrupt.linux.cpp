/*
 * Has one thread wait for SIGINT and SIGTERM and pass them to Request(), while threads started
 * after the constructor inherit its blocked signals.
 */
#include "standin/host/Interrupt.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace oxel::standin {
namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

/// One thread takes the signals, which every other thread blocks.
struct Interrupt::Watch {
    explicit Watch(Interrupt& interrupt) {
        const sigset_t signals = StopSignals();
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        thread = std::thread([this, &interrupt] {
            const sigset_t awaited = StopSignals();
            for (int number = 0; sigwait(&awaited, &number) == 0 && !done;) {
                interrupt.Request();
            }
        });
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        // Set before the signal, which serves only to wake sigwait: the loop then sees `done` and
        // ends without another Request().
        done = true;
        pthread_kill(thread.native_handle(), SIGINT);
        thread.join();
    }

    std::atomic<bool> done = false;
    std::thread thread;
};

Interrupt::Interrupt() : m_watch(std::make_unique<Watch>(*this)) {}

// m_watch is the last member, so the thread is joined before the mutex that Request() locks is
// destroyed.
Interrupt::~Interrupt() = default;

}  // namespace oxel::standin
