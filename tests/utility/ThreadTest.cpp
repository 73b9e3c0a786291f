#include "utility/kitCommon/thread/Thread.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "standin/windows/Clock.h"
#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"
#include "support/ThreadScheduling.h"
#include "utility/kitCommon/thread/CLockEvent.h"
#include "utility/kitCommon/thread/ThreadBase.h"
#include "utility/kitCommon/thread/ThreadPriority.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using standin::ScopedFault;
using testing::ElementsAre;
using Threads = Fixture;

class Worker final : public ThreadBase {
public:
    Worker(
        Status& status, DWORD periodMs, std::function<void(Worker&)> pass = [](Worker&) {})
        : ThreadBase(status, periodMs), m_pass(std::move(pass)) {
        Start();
    }
    ~Worker() override { Stop(); }

    using ThreadBase::SetWaitPeriod;
    using ThreadBase::Stop;
    using ThreadBase::StopEvent;

    Recording<bool> timedOutFlags;

private:
    void Run(bool timedOut) override {
        timedOutFlags.Add(timedOut);
        m_pass(*this);
    }

    std::function<void(Worker&)> m_pass;
};

// The owner takes the lock again without waiting, and another thread gets it only once the owner has let go of it as
// often as it took it. Two threads that met on a lock leave no handle open once it is gone, which the runtime's
// recursive mutex did on Windows.
TEST_F(Threads, TheModulesLockIsTheOwnersAgainAndLeavesNothingOpen) {
    const HandleCount handles;
    for (int round = 0; round < 20; ++round) {
        std::optional<CLockEvent> lock(std::in_place);
        std::atomic<bool> otherHasIt = false;
        lock->lock();
        lock->lock();
        std::thread other([&] {
            const std::scoped_lock held(*lock);
            otherHasIt = true;
        });
        lock->unlock();
        std::this_thread::sleep_for(2ms);
        EXPECT_FALSE(otherHasIt) << "taken while its owner still held it";
        lock->unlock();
        other.join();
        EXPECT_TRUE(otherHasIt);
        lock.reset();
    }
    EXPECT_EQ(handles.LeftOpen(), 0) << handles.DescribeOpened();
}

TEST_F(Threads, WakesDuringAPassGiveExactlyOneMore) {
    OXEL_NEEDS_STANDIN("the steered clock");
    const standin::ScopedClockSpeed frozen(0);
    const Event goOn(Event::Kind::ManualReset);
    Status status{};
    Worker worker(status, 3000, [&](Worker&) { goOn.Wait(); });
    EXPECT_EQ(status, Status{0x20FF0000});

    worker.SetWaitEvent();
    EXPECT_TRUE(worker.timedOutFlags.WaitFor(1));
    worker.SetWaitEvent();
    worker.SetWaitEvent();
    goOn.Set();
    ASSERT_TRUE(standin::AwaitTimedWait(3000ms));
    EXPECT_THAT(worker.timedOutFlags.All(), ElementsAre(false, false));
}

TEST_F(Threads, APassMayChangeThePeriodAndMayThrow) {
    OXEL_NEEDS_STANDIN("the steered clock");
    const standin::ScopedClockSpeed frozen(0);
    Status status{};
    Worker worker(status, 3000, [](Worker& self) {
        self.SetWaitPeriod(20);
        throw std::runtime_error("broken pass");
    });
    for (const auto period : {3000ms, 20ms, 20ms}) {
        ASSERT_TRUE(standin::AwaitTimedWait(period));
        standin::AdvanceClock(period);
    }
    ASSERT_TRUE(Log().WaitFor("broken pass", 3));
    EXPECT_THAT(worker.timedOutFlags.All(), ElementsAre(true, true, true));
}

TEST_F(Threads, StopInterruptsASleepFinishesThePassAndStartsNoOther) {
    Status status{};
    bool finished = false;
    Worker worker(status, INFINITE, [&](Worker& self) { finished = self.StopEvent().Wait(); });
    worker.SetWaitEvent();
    ASSERT_TRUE(worker.timedOutFlags.WaitFor(1));
    worker.Stop();
    EXPECT_TRUE(finished);
    EXPECT_EQ(worker.timedOutFlags.Size(), 1U);
}

TEST_F(Threads, AWorkerWithoutItsEventIsInert) {
    const ScopedFault noWaitEvent("CreateEventA", 8, {.skip = 1});
    Status status{};
    const Worker worker(status, 1);
    worker.SetWaitEvent();
    EXPECT_EQ(status, Status{0xE0FF0005});
    EXPECT_TRUE(Log().Contains("Invalid wait event.", 1));
}

TEST_F(Threads, AThreadThatWasNeverResumedEndsWithoutRunning) {
    const auto owned = std::make_shared<int>();
    ScopedHandle handle;
    {
        const Thread thread([owned] { ADD_FAILURE() << "It ran."; });
        handle.Reset(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, thread.Id()));
        EXPECT_FALSE(thread.Wait(0));
    }
    EXPECT_EQ(WaitForSingleObject(handle.Get(), 0), 0U);
    EXPECT_EQ(owned.use_count(), 1);
}

TEST_F(Threads, APriorityLoweredFromElsewhereCanBeTakenBack) {
    // Unless the thread runs by a policy of its own, which the system's scheduler keeps.
    const auto scheduled = [told = ScheduledBelowNormal().has_value()](bool below) {
        return told ? std::optional(below) : std::nullopt;
    };
    const ScopedHandle self(OpenThread(THREAD_SET_INFORMATION, FALSE, GetCurrentThreadId()));
    std::thread([&] { EXPECT_TRUE(MySetThreadPriority(self.Get(), -2, -15)); }).join();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), -2);
    EXPECT_EQ(ScheduledBelowNormal(), scheduled(true));

    EXPECT_TRUE(MySetThreadPriority(GetCurrentThread(), 0, -15));
    EXPECT_EQ(ScheduledBelowNormal(), scheduled(false));
}

TEST_F(Threads, OnlyARefusedBackgroundModeFallsBack) {
    std::thread([&] {
        EXPECT_TRUE(MySetThreadPriority(GetCurrentThread(), 0x10000, -15));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), -15);
        EXPECT_FALSE(Log().Contains("failed"));

        EXPECT_FALSE(MySetThreadPriority(GetCurrentThread(), 7, 0));
        EXPECT_EQ(GetLastError(), 87U);
        EXPECT_TRUE(Log().Contains("SetThreadPriority 0x7 failed. error=0x57", 5));
        EXPECT_FALSE(MySetThreadPriority(nullptr, 0x10000, -15));
        EXPECT_TRUE(Log().Contains("SetThreadPriority0xfffffff1 failed. error=0x6", 5));
    }).join();
}

}  // namespace
}  // namespace oxel::test
