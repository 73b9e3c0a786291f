// Timers of the default timer queue. Each has a thread of its own: there are few, and they run for a long time.

#include <system_error>
#include <thread>
#include <utility>

#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Waitable.h"

using namespace oxel::standin;

namespace {

class Timer final : public KernelObject {
public:
    void Run(Timeout due, WAITORTIMERCALLBACK callback, void* parameter) {
        m_deleted.Wait(due);
        State armed = State::Armed;
        if (m_state.compare_exchange_strong(armed, State::Calling)) {
            callback(parameter, TRUE);
            m_state = State::Over;
            m_returned.Signal();
        }
    }

    /// False when the callback is running.
    bool Cancel() {
        State found = State::Armed;
        m_state.compare_exchange_strong(found, State::Over);
        m_deleted.Signal();
        return found != State::Calling;
    }

    void AwaitCallback() { m_returned.Wait(Timeout(INFINITE)); }

private:
    enum class State { Armed, Calling, Over };

    std::atomic<State> m_state = State::Armed;
    Waitable m_deleted;
    Waitable m_returned;
};

}  // namespace

BOOL CreateTimerQueueTimer(HANDLE* timer, HANDLE queue, WAITORTIMERCALLBACK callback, void* parameter, DWORD dueTime,
                           DWORD period, ULONG) {
    if (queue || period != 0) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    const auto object = std::make_shared<Timer>();
    HANDLE handle = FaultInjected(__func__) ? nullptr : AddHandle(object);
    if (!handle) {
        return FALSE;
    }
    *timer = handle;  // Before the callback can run.
    try {
        std::thread(&Timer::Run, object, Timeout(dueTime), callback, parameter).detach();
    } catch (const std::system_error&) {
        RemoveHandle(std::exchange(*timer, nullptr));
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completion) {
    if (queue || (completion && completion != INVALID_HANDLE_VALUE)) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    const auto object = ObjectOf<Timer>(timer);
    if (!object || FaultInjected(__func__) || !RemoveHandle(timer)) {
        return FALSE;
    }
    if (!object->Cancel()) {
        if (!completion) {
            return Fail(ERROR_IO_PENDING);
        }
        object->AwaitCallback();
    }
    return TRUE;
}
