#include "support/HeldTimeOfDay.h"

#include <windows.h>

#include <atomic>
#include <ctime>
#include <vector>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// A one-shot timer of the module's that has not yet fallen due by the held time.
struct PendingTimer {
    HANDLE queue;
    HANDLE timer;
    __time64_t due;  ///< In the held time.
};

// A slim lock: a std::mutex would leave the runtime's event behind it once contended.
class Locked {
public:
    explicit Locked(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK& m_lock;
};

}  // namespace

struct HeldTimeOfDay::Hold : LivePatches<Hold> {
    Hold() : LivePatches("HeldTimeOfDay") {}

    static __time64_t __cdecl HeldTime(__time64_t* time) {
        const __time64_t now = Live().held.load();
        if (time != nullptr) {
            *time = now;
        }
        return now;
    }

    // The timer runs in real time too; a one-shot one also falls due in the held time.
    static BOOL WINAPI CreateTimer(HANDLE* timer, HANDLE queue, WAITORTIMERCALLBACK callback, void* parameter,
                                   DWORD dueTime, DWORD period, ULONG flags) {
        Hold& self = Live();
        const Locked lock(self.timersLock);
        if (!self.createTimer.Original()(timer, queue, callback, parameter, dueTime, period, flags)) {
            return FALSE;
        }
        if (period == 0) {
            self.timers.push_back({queue, *timer, self.held + (static_cast<__time64_t>(dueTime) + 999) / 1000});
        }
        return TRUE;
    }

    static BOOL WINAPI DeleteTimer(HANDLE queue, HANDLE timer, HANDLE completion) {
        Hold& self = Live();
        {
            const Locked lock(self.timersLock);
            std::erase_if(self.timers, [&](const PendingTimer& pending) { return pending.timer == timer; });
        }
        return self.deleteTimer.Original()(queue, timer, completion);
    }

    std::atomic<__time64_t> held = _time64(nullptr);
    SRWLOCK timersLock = SRWLOCK_INIT;
    std::vector<PendingTimer> timers;  ///< Guarded by `timersLock`.

    const TypedImportPatch<decltype(_time64)> time{"msvcrt.dll", "_time64", &HeldTime};
    const TypedImportPatch<decltype(CreateTimerQueueTimer)> createTimer{"kernel32.dll", "CreateTimerQueueTimer",
                                                                        &CreateTimer};
    const TypedImportPatch<decltype(DeleteTimerQueueTimer)> deleteTimer{"kernel32.dll", "DeleteTimerQueueTimer",
                                                                        &DeleteTimer};
};

HeldTimeOfDay::HeldTimeOfDay() : m_hold(std::make_unique<Hold>()) {}

HeldTimeOfDay::~HeldTimeOfDay() = default;

// A timer that falls due is brought forward to fire at once, on its queue's own thread.
void HeldTimeOfDay::Advance(std::chrono::seconds step) {
    const Locked lock(m_hold->timersLock);
    const __time64_t now = m_hold->held += step.count();
    std::erase_if(m_hold->timers, [&](const PendingTimer& pending) {
        return pending.due <= now && ChangeTimerQueueTimer(pending.queue, pending.timer, 0, 0);
    });
}

}  // namespace oxel::test
