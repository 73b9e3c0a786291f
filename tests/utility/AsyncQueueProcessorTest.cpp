#include "utility/kitCommon/thread/AsyncQueueProcessor.h"

#include <future>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/OXEL_DataHandleWrapper.h"
#include "standin/portable/ThreadExit.h"
#include "standin/windows/Clock.h"
#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using standin::ScopedFault;
using testing::ElementsAre;

constexpr MessageId NUMBER{1};
constexpr std::int32_t STUCK = -1;
constexpr Status QUEUED{0x20FF0000};
constexpr Status DISABLED{0xE0FF0033};

/// On the stand-in time stands still unless a test moves it. An item numbered STUCK lasts until `m_release` is set.
class AsyncQueue : public Fixture {
protected:
    AsyncQueue() {
        if (HasStandin()) {
            m_frozen.emplace(0);
        }
        Create(50'000);
    }

    ~AsyncQueue() override {
        m_release.Set();
        m_processor.reset();
        for (const auto& thread : m_threads.All()) {
            EXPECT_EQ(thread.wait_for(WAIT_LIMIT), std::future_status::ready);
        }
    }

    void Create(DWORD monitorShutdownWaitMs) {
        m_processor.emplace(20'000'000, 2000, 3, monitorShutdownWaitMs, 25'000);
        m_processor->SetProcessFunction([this](OXEL_DataHandleWrapper& message) {
            NoteEndOfThread();
            std::int32_t number = 0;
            EXPECT_TRUE(Succeeded(message.GetInt32At(NUMBER, number)));
            m_seen.Add(number);
            if (number == STUCK) {
                m_release.Wait();
            }
        });
    }

    void Start() { ASSERT_TRUE(m_processor->Init() && m_processor->Start()); }

    Status Put(std::int32_t number) {
        OXEL_DataHandleWrapper message;
        message.PutInt32(NUMBER, number);
        const Status status = m_processor->PutToAsyncQueue(&message);
        message.Clear();
        return status;
    }

    void Stick() {
        const std::size_t seen = m_seen.Size();
        ASSERT_EQ(Put(STUCK), QUEUED);
        ASSERT_TRUE(m_seen.WaitFor(seen + 1));
    }

    /// Returns when the monitor has made its check. A test that calls this skips first where the clock cannot be held.
    static void CheckAfter(std::chrono::nanoseconds time) {
        ASSERT_TRUE(standin::AwaitTimedWait(2000ms));
        standin::AdvanceClock(time);
        ASSERT_TRUE(standin::AwaitTimedWait(2000ms));
    }

    /// Lets the fixture outlast the threads that were given up: the first item of each thread has it tell when it
    /// ends. Not by a thread_local object's destructor: built with mingw-w64's runtime, a thread frees its thread_local
    /// objects before it runs their destructors.
    void NoteEndOfThread() {
        thread_local bool noted = false;
        if (std::exchange(noted, true)) {
            return;
        }
        auto ended = std::make_unique<std::promise<void>>();
        m_threads.Add(ended->get_future().share());
        const auto tell = [](void* promise) {
            std::unique_ptr<std::promise<void>>(static_cast<std::promise<void>*>(promise))->set_value();
        };
        ASSERT_TRUE(portable::AtThreadExit(tell, ended.get()));
        std::ignore = ended.release();
    }

    std::optional<standin::ScopedClockSpeed> m_frozen;  ///< Before the processor, which it outlives.
    const Event m_release{Event::Kind::ManualReset};
    Recording<std::int32_t> m_seen;
    Recording<std::shared_future<void>> m_threads;
    std::optional<AsyncQueueProcessor> m_processor;
};

TEST_F(AsyncQueue, HoldsItsBoundPlusOneAndDeliversCopiesInOrder) {
    EXPECT_EQ(Put(0), DISABLED);
    Start();
    EXPECT_EQ(m_processor->PutToAsyncQueue(nullptr), Status{0xE0FF0007});
    Stick();
    for (const std::int32_t number : {1, 2, 3, 4}) {
        EXPECT_EQ(Put(number), QUEUED);
    }
    EXPECT_EQ(Put(5), Status{0xE0FF0036});
    EXPECT_TRUE(Log().Contains("PutToAsyncQueue queue full, size = 0x4", 3));

    m_release.Set();
    ASSERT_TRUE(m_seen.WaitFor(5));
    EXPECT_TRUE(m_processor->Deinit());
    EXPECT_THAT(m_seen.All(), ElementsAre(STUCK, 1, 2, 3, 4));
    EXPECT_EQ(Put(6), DISABLED);
    EXPECT_FALSE(Log().Contains("to exit timeout"));
}

TEST_F(AsyncQueue, AThreadStuckPastTheTimeOutIsReplacedAndLaterDropped) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Start();
    Stick();
    EXPECT_EQ(Put(1), QUEUED);
    CheckAfter(20s);
    EXPECT_FALSE(Log().Contains("Abnormal thread["));

    CheckAfter(2s);
    EXPECT_EQ(Log().Count("] timeout, put into the abnormal thread list"), 2U);
    ASSERT_TRUE(m_seen.WaitFor(2));
    EXPECT_TRUE(m_processor->IsEnabled());

    m_release.Set();
    while (!Log().Contains("] gracefully stopped.", 4) && !HasFailure()) {
        CheckAfter(2s);
    }
    Log().Clear();
    CheckAfter(2s);
    EXPECT_FALSE(Log().Contains("Check abnormal thread ID:"));
}

TEST_F(AsyncQueue, AnItemStuckForHoursIsStillMeasured) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Start();
    Stick();
    CheckAfter(3h);
    EXPECT_TRUE(Log().Contains("proc time:0x283baec00, timeout:0x1312d00", 2));
}

TEST_F(AsyncQueue, StaysDisabledOnceElevenThreadsAreAbandoned) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Start();
    for (int thread = 1; thread <= 12; ++thread) {
        Stick();
        CheckAfter(21s);
    }
    CheckAfter(2s);
    EXPECT_EQ(Put(1), DISABLED);
    EXPECT_EQ(Log().Count("Reach abnormal thread count limit, disable async queue feature", 2), 2U);
}

TEST_F(AsyncQueue, StaysDisabledWhenNoReplacementCanBeMade) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Start();
    Stick();
    const ScopedFault fault("CreateThread", 8);
    CheckAfter(21s);
    CheckAfter(2s);
    EXPECT_EQ(Put(1), DISABLED);
    EXPECT_EQ(Log().Count("Create new thread for processing item failed.", 3), 1U);
}

TEST_F(AsyncQueue, ThreadsGivenUpAtShutDownMayReturnAfterTheProcessorIsGone) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Start();
    Stick();
    CheckAfter(21s);
    Stick();
    EXPECT_EQ(Put(1), QUEUED);

    auto shutDown = std::async(std::launch::async, [this] { m_processor.reset(); });
    EXPECT_TRUE(standin::AwaitTimedWait(25s));
    standin::AdvanceClock(25s);
    shutDown.get();
    EXPECT_EQ(Log().Count("] to exit timeout.", 3), 2U);

    m_release.Set();
    EXPECT_TRUE(Log().WaitFor("Processing thread exit:", 2));
    EXPECT_THAT(m_seen.All(), ElementsAre(STUCK, STUCK));
}

TEST_F(AsyncQueue, AMonitorThatTakesTooLongIsGivenUpToo) {
    OXEL_NEEDS_STANDIN("the steered clock");
    AllowHandlesOfGivenUpThreads(2);  // the processing thread's, which the given-up monitor lets go as it returns
    Create(0);
    Start();
    Stick();
    m_processor.reset();
    EXPECT_TRUE(Log().Contains("Monitor thread shutdown timeout", 3));

    ASSERT_TRUE(standin::AwaitTimedWait(25s));
    m_release.Set();
    EXPECT_TRUE(Log().WaitFor("MonitorProcessThreadWork EXIT"));
}

TEST_F(AsyncQueue, DeinitWithoutStartDoesNotWait) {
    ASSERT_TRUE(m_processor->Init());
    EXPECT_TRUE(m_processor->Deinit());
    EXPECT_FALSE(m_processor->Start());
}

TEST_F(AsyncQueue, AThreadThatCannotBeResumedLeavesTheQueueDisabledAndNothingRunning) {
    for (const std::size_t skip : {0, 1}) {  // The processing thread is resumed first, then the monitor.
        SCOPED_TRACE(skip);
        Log().Clear();
        Create(50'000);
        ASSERT_TRUE(m_processor->Init());
        {
            const ScopedFault fault("ResumeThread", ERROR_ACCESS_DENIED, {.skip = skip, .times = 1});
            EXPECT_FALSE(m_processor->Start());
        }
        EXPECT_EQ(Put(1), DISABLED);
        EXPECT_EQ(Log().Count("Processing thread exit:", 2), skip) << "A thread that ran has ended.";
        EXPECT_TRUE(m_processor->Deinit());
        EXPECT_FALSE(Log().Contains("to exit timeout"));
    }
}

TEST_F(AsyncQueue, AFailedInitLeavesNothingBehind) {
    const std::tuple<const char*, std::size_t, const char*> cases[] = {
        {"QueryPerformanceFrequency", 0, "Failed to query performance frequency"},
        {"CreateEventA", 0, "Failed to create event for async queue processor"},
        {"CreateEventA", 1, "Failed to create event for async queue processor"},
        {"CreateEventA", 2, "Failed to create async thread exit event"},
        {"CreateThread", 0, "Failed to create processing thread for the async queue."},
        {"CreateThread", 1, "Failed to create monitor thread for async queue."},
    };
    const HandleCount handles;
    for (const auto& [call, skip, line] : cases) {
        Log().Clear();
        const ScopedFault fault(call, 8, {.skip = skip, .times = 1});
        EXPECT_FALSE(m_processor->Init());
        EXPECT_FALSE(m_processor->Start());
        EXPECT_TRUE(Log().Contains(line, 5)) << line;
        EXPECT_EQ(handles.LeftOpen(), 0) << line << handles.DescribeOpened();
    }
}

}  // namespace
}  // namespace oxel::test
