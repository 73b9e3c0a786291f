/*
 * Supplies an uptime that equals the steady clock until a test makes it jump or changes its speed,
 * and blocks threads by that uptime. Steering first rebases the clock and then wakes the
 * registered waiters, which work out anew how long they have left. The same register tells a test
 * when enough threads are waiting.
 */
#include "standin/windows/Clock.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

#include "standin/windows/core/Immortal.h"
#include "standin/windows/core/Waiter.h"

namespace oxel::standin {
namespace {

using std::chrono::nanoseconds;

constexpr std::chrono::seconds AWAIT_LIMIT{10};

nanoseconds RealUptime() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

/// The real clock until a test steers it; only then does reading it take a lock.
class SteeredClock {
public:
    struct Reading {
        nanoseconds real;
        nanoseconds uptime;
        unsigned speed;
    };

    Reading Read() {
        // The flag is never cleared again. A reader that sees it set takes the lock, and so waits
        // until the first steering has put the base in place.
        if (!m_steered) {
            const nanoseconds now = RealUptime();
            return {now, now, 1};
        }
        const std::scoped_lock lock(m_mutex);
        return Extrapolate();
    }

    /// Gives the previous speed.
    unsigned Steer(nanoseconds step, std::optional<unsigned> speed) {
        const std::scoped_lock lock(m_mutex);
        m_steered = true;
        // The time so far is settled at the old speed before the new one applies; otherwise the
        // new speed would also scale the past.
        m_base = Extrapolate();
        m_base.uptime += step;
        return std::exchange(m_base.speed, speed.value_or(m_base.speed));
    }

private:
    [[nodiscard]] Reading Extrapolate() const {
        const nanoseconds now = RealUptime();
        // Two real seconds after the base, speed 10 has added 20 seconds to the uptime and speed 0
        // nothing.
        return {now, m_base.uptime + (now - m_base.real) * m_base.speed, m_base.speed};
    }

    std::atomic<bool> m_steered = false;
    std::mutex m_mutex;
    // Zeros at speed 1 extrapolate to exactly the real uptime, so the first steering continues
    // without a jump.
    Reading m_base{{}, {}, 1};
};
constinit SteeredClock g_clock;

/// The threads that are blocked with a time-out. Lock order: this list, then a waiter, then the clock.
class TimedWaiters {
public:
    void Add(Waiter& waiter, Timeout timeout) {
        const std::scoped_lock lock(m_mutex);
        m_waiters.emplace(&waiter, timeout);
        m_added.notify_all();
    }

    void Remove(Waiter& waiter) {
        const std::scoped_lock lock(m_mutex);
        m_waiters.erase(&waiter);
    }

    void WakeAll() {
        // Holding the list's lock throughout keeps a waiter from removing itself, and then going
        // away, while it is being woken.
        const std::scoped_lock lock(m_mutex);
        for (const auto& [waiter, timeout] : m_waiters) {
            waiter->OnClockChanged();
        }
    }

    bool Await(std::chrono::milliseconds length, std::size_t threads) {
        const auto isPending = [&](const auto& entry) {
            const auto& [waiter, timeout] = entry;
            return timeout.milliseconds == length.count() && timeout.Due() > Uptime() && !waiter->Result();
        };
        std::unique_lock lock(m_mutex);
        // The limit runs in real time, so a clock that stands still cannot hang the test.
        return m_added.wait_for(lock, AWAIT_LIMIT, [&] {
            return std::cmp_greater_equal(std::ranges::count_if(m_waiters, isPending), threads);
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_added;
    std::map<Waiter*, Timeout> m_waiters;
};

unsigned Steer(nanoseconds step, std::optional<unsigned> speed) {
    const unsigned previous = g_clock.Steer(step, speed);
    // This must follow the steering: a waiter woken before it would read the old time and go back
    // to sleep for too long.
    Immortal<TimedWaiters>().WakeAll();
    return previous;
}

}  // namespace

nanoseconds Uptime() {
    return g_clock.Read().uptime;
}

nanoseconds ClockLead() {
    // Both values come from one reading, so no time passes between them to distort the difference.
    const auto now = g_clock.Read();
    return now.uptime - now.real;
}

void Waiter::Block(Timeout timeout) {
    // Without a time limit the clock does not matter, so such a waiter is not registered and only
    // a result ends it.
    if (timeout.milliseconds == INFINITE) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_result.has_value(); });
    } else if (timeout.IsTimed() && !Result()) {
        // Registered before the clock is read, so no steering after that reading goes unnoticed.
        Immortal<TimedWaiters>().Add(*this, timeout);
        std::unique_lock lock(m_mutex);
        for (auto now = g_clock.Read(); !m_result && now.uptime < timeout.Due(); now = g_clock.Read()) {
            // A clock that stands still would mean a division by zero below; only a result or a
            // steering can end this wait.
            if (now.speed == 0) {
                m_wake.wait(lock);
            } else {
                // With 30 seconds left at speed 10 this sleeps 3 real seconds. The loop then
                // checks the clock again, so an early wake-up does no harm.
                m_wake.wait_for(lock, (timeout.Due() - now.uptime) / now.speed);
            }
        }
        // Removal takes the list's lock, which comes before a waiter's in the lock order. Keeping
        // this one could deadlock with a thread that is waking the waiters.
        lock.unlock();
        Immortal<TimedWaiters>().Remove(*this);
    }
}

void Waiter::OnClockChanged() {
    // The lock keeps the notification from falling between a waiter's look at the clock and its
    // sleep, where it would be lost.
    const std::scoped_lock lock(m_mutex);
    m_wake.notify_one();
}

std::optional<std::size_t> Waiter::Result() {
    const std::scoped_lock lock(m_mutex);
    return m_result;
}

void AdvanceClock(nanoseconds step) {
    Steer(step, std::nullopt);
}

ScopedClockSpeed::ScopedClockSpeed(unsigned factor) : m_previous(Steer({}, factor)) {}

ScopedClockSpeed::~ScopedClockSpeed() {
    // Only the speed is put back; the lead or lag gathered meanwhile stays, so the uptime does not
    // jump. Nested scopes must end in reverse order.
    Steer({}, m_previous);
}

bool AwaitTimedWait(std::chrono::milliseconds length, std::size_t threads) {
    return Immortal<TimedWaiters>().Await(length, threads);
}

}  // namespace oxel::standin
