// The pools of workers, on their own.
#include "filescan/pools/ASIOServiceHelper.h"
#include "standin/windows/Faults.h"
#include "support/Checkpoint.h"
#include "support/Fixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using ScanPool = Fixture;

TEST_F(ScanPool, StopRunsEveryQueuedHandlerAndLeavesThePoolRestartable) {
    CASIOServiceRealtimeAsyncScanActionHelper pool(1);
    EXPECT_EQ(pool.Stop(), OXEL_SUCCESS);
    std::atomic<int> done = 0;
    for (const int expected : {100, 200}) {
        ASSERT_EQ(pool.Init(), OXEL_SUCCESS);
        pool.Post([] { throw std::runtime_error("costs no worker"); });
        for (int i = 0; i < 100; ++i) {
            pool.Post([&] { ++done; });
        }
        EXPECT_EQ(pool.Stop(), OXEL_SUCCESS);
        EXPECT_EQ(done, expected);
    }
}

TEST_F(ScanPool, EventsFollowTheTasksInFlight) {
    CASIOServiceHelper pool(1, 2, std::nullopt);
    ASSERT_EQ(pool.Init(THREAD_PRIORITY_NORMAL), OXEL_SUCCESS);
    const auto state = [&] { return std::pair(pool.IdleEvent().Wait(0), pool.SlotFreeEvent().Wait(0)); };

    EXPECT_EQ(state(), std::pair(true, true));
    {
        const CASIOServiceHelper::Place first(pool);
        {
            const CASIOServiceHelper::Place second(pool);
            EXPECT_EQ(state(), std::pair(false, false));
        }
        EXPECT_EQ(state(), std::pair(false, true));
    }
    EXPECT_EQ(state(), std::pair(true, true));
}

TEST_F(ScanPool, WorkersTakeTheGivenPriority) {
    CASIOServiceHelper pool(1, 2, std::nullopt);
    ASSERT_EQ(pool.Init(THREAD_PRIORITY_LOWEST), OXEL_SUCCESS);
    pool.Post([] { EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST); });
}

TEST_F(ScanPool, NoWorkerRemainsWhenAnEventCannotBeCreated) {
    // On Windows the thread library makes an event for each thread, from code that the pool's own inlines.
    OXEL_NEEDS_STANDIN("an injected fault that only the module's own events meet");
    const standin::ScopedFault fault("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, {.skip = 1});
    CASIOServiceHelper pool(3, 2, std::nullopt);

    EXPECT_EQ(pool.Init(THREAD_PRIORITY_NORMAL), Status{0xE0FF0005});

    EXPECT_EQ(Log().Count("ios working thread stops."), 3u);
}

}  // namespace
}  // namespace oxel::test
