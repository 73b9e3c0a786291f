#include "standin/host/StopRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace oxel::standin {
namespace {

using namespace std::chrono_literals;

TEST(StopRequest, HooksRunOnTheRequestOrAtOnceAndWaitsEndWithIt) {
    StopRequest stop;
    int early = 0;
    int gone = 0;
    {
        const StopRequest::Hook hook(stop, [&] { ++gone; });
    }
    const StopRequest::Hook before(stop, [&] { ++early; });
    EXPECT_FALSE(stop.WaitFor(1ms));
    EXPECT_EQ(early, 0);

    std::thread asking([&] { EXPECT_TRUE(stop.Request()); });
    EXPECT_TRUE(stop.WaitFor(24h));
    asking.join();
    EXPECT_TRUE(stop.Requested());
    EXPECT_TRUE(stop.Token().stop_requested());
    EXPECT_EQ(early, 1);
    EXPECT_EQ(gone, 0);

    int late = 0;
    const StopRequest::Hook after(stop, [&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(stop.Request());
    EXPECT_EQ(early + late, 2);
}

// A hook that goes while another thread asks for the stop, thousands of times: its action has run once or not at all,
// and never after the hook has gone. With std::stop_callback the hook's end could wait for ever on Windows.
TEST(StopRequest, AHookThatGoesAsTheStopComesNeitherHangsNorRunsLate) {
    for (int round = 0; round < 1000; ++round) {
        StopRequest stop;
        std::atomic<int> runs = 0;
        std::atomic<bool> hookGone = false;
        std::atomic<bool> ranLate = false;
        std::thread asking([&] { stop.Request(); });
        {
            const StopRequest::Hook hook(stop, [&] {
                ranLate = ranLate || hookGone;
                ++runs;
            });
        }
        hookGone = true;
        asking.join();
        ASSERT_LE(runs, 1) << round;
        ASSERT_FALSE(ranLate) << round;
    }
}

}  // namespace
}  // namespace oxel::standin
