// The base of a long-lived worker thread that makes one pass whenever it is woken or its period has elapsed.
#pragma once

#include <atomic>
#include <thread>

#include <windows.h>

#include "platform/abi/Status.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel {

/// `Run` must never see a half-built or half-destroyed object, so a subclass calls `Start` as the last step of its
/// constructor and `Stop` as the first step of its destructor.
class ThreadBase {
public:
    /// When `status` tells of a failure the object is inert: it never runs, and it can be woken and destroyed.
    ThreadBase(Status& status, DWORD waitPeriodMs);
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
    virtual ~ThreadBase();

    /// Asks for one pass, from any thread. Wakes are coalesced: all that come during a pass give one more.
    void SetWaitEvent() const;

protected:
    /// One pass; `timedOut` when the period elapsed without a wake.
    virtual void Run(bool timedOut);

    void Start();

    /// Lets a pass in progress finish, and joins the thread. Harmless when repeated.
    void Stop();

    /// Holds from the next wait on; INFINITE for no periodic pass.
    void SetWaitPeriod(DWORD milliseconds) { m_waitPeriodMs = milliseconds; }

    [[nodiscard]] bool IsStopping() const { return m_stopping; }

    /// Set by `Stop` and never reset: waiting on it is a sleep that shut-down interrupts.
    [[nodiscard]] const Event& StopEvent() const { return m_stopEvent; }

private:
    void ThreadProc();

    std::atomic<DWORD> m_waitPeriodMs;
    std::atomic<bool> m_stopping = false;
    Event m_stopEvent{Event::Kind::ManualReset};
    Event m_waitEvent{Event::Kind::AutoReset};
    std::thread m_thread;
};

}  // namespace oxel
