/*
 * Checks how scans give way to other work: the arithmetic on CPU times, the helper that samples
 * the load and makes scans pause, and the priority and sleep time of a scan thread. Most helper
 * tests run on a clock that stands still, so they advance time by hand and first wait until a
 * thread sits in a timed wait of the expected length. Sampling needs both a running scan and a
 * mode that is on. One fixture repeats the main path on the running clock with a scripted load.
 */
#include <chrono>
#include <future>
#include <optional>
#include <tuple>

#include "scanmanager/scan/ScanControl.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/throttle/CSmartSleepHelper.h"
#include "scanmanager/throttle/CpuUsageMeter.h"
#include "scanmanager/throttle/ScanPriority.h"
#include "standin/windows/Clock.h"
#include "standin/windows/CpuLoad.h"
#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/ScriptedCpuLoad.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;

constexpr Status SUCCESS{0x20FF0000};

TEST(CpuUsageMeter, MeasuresEachIntervalAndCountsIdleTimeAsPartOfTheSystemTime) {
    CpuUsageMeter meter;
    // All times are zero here, so no system time has passed and there is no usage to report. The
    // next sample is measured from this zero point: 1000 units with 900 idle make 10 percent busy,
    // and 50 of the process make 5.
    EXPECT_FALSE(meter.Sample({}));

    const CpuUsage sinceStart = meter.Sample({.system = 1000, .idle = 900, .process = 50}).value();
    EXPECT_EQ(sinceStart.system, 10);
    EXPECT_EQ(sinceStart.own, 5);

    const CpuTimes later{.system = 2000, .idle = 1200, .process = 300};
    // Measured against the previous sample: 1000 units passed, 300 of them idle, so the system was
    // 70 percent busy. The process used 250, which is 25 percent and leaves 45 for the others.
    const CpuUsage interval = meter.Sample(later).value();
    EXPECT_EQ(interval.own, 25);
    EXPECT_EQ(interval.Others(), 45);
    // The same times again leave an interval of zero, which cannot be divided by, so no value
    // comes back.
    EXPECT_FALSE(meter.Sample(later));

    // The system was busy for 600 of 1000 units and the process used 600 as well. The difference
    // is 0, yet Others() is expected to give 1.
    EXPECT_EQ(meter.Sample({.system = 3000, .idle = 1600, .process = 900}).value().Others(), 1);
}

/// The machine's own times, on every system: idle time is within the kernel time, and this process's time is busy time
/// of the machine.
TEST(CpuUsageMeter, FindsThisProcessBusyOnTheMachine) {
    constexpr uint64_t BUSY = 3'000'000;  // 0.3 s, in units of 100 ns: far more than the systems' ticks
    const CpuTimes before = ReadCpuTimes().value();
    EXPECT_GE(before.system, before.idle);
    EXPECT_LE(before.process, before.system);

    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    CpuTimes after = before;
    // Reading the times is itself the work that makes the process busy. The deadline keeps the
    // loop from running forever if its own time does not advance, and the assertion after it then
    // fails.
    while (after.process - before.process < BUSY && std::chrono::steady_clock::now() < giveUp) {
        after = ReadCpuTimes().value();
    }
    ASSERT_GE(after.process - before.process, BUSY);
    EXPECT_GE((after.system - after.idle) - (before.system - before.idle), after.process - before.process);

    CpuUsageMeter meter;
    // This sample just sets the starting point, so its value is dropped; the next one covers the
    // interval in which the loop was busy.
    std::ignore = meter.Sample(before);
    EXPECT_GT(meter.Sample(after).value().own, 0);
}

/// The clock stands still, so a pause lasts until the test ends it, and a call that returns did not pause.
class SmartSleepTest : public Fixture {
protected:
    void SetUp() override {
        OXEL_NEEDS_STANDIN("the steered clock and a scripted CPU load");
        m_stoppedClock.emplace(0);
        m_load.emplace(0, 0);
        helper.emplace();
    }

    void SetLoad(unsigned otherProcesses, unsigned thisProcess) { m_load->Change(otherProcesses, thisProcess); }

    void BeginScan(uint32_t mode) {
        // A failed assertion leaves this function but not the test that called it. The wait at the
        // end makes sure that the helper's thread has begun its one-second wait before a test
        // moves the clock.
        ASSERT_EQ(helper->SetMode(SmartSleepMode{mode}), SUCCESS);
        ASSERT_EQ(helper->IncreaseAndResume(), SUCCESS);
        ASSERT_TRUE(standin::AwaitTimedWait(1000ms));
    }

    static void TakeSamples(int count) {
        for (int sample = 0; sample < count; ++sample) {
            // One step of the clock makes one sample due. Waiting until the thread is back in its
            // timed wait means the sample has been dealt with, so the caller may change the load
            // or read the log.
            standin::AdvanceClock(1000ms);
            ASSERT_TRUE(standin::AwaitTimedWait(1000ms));
        }
    }

    /// A scan thread that is inside a pause of that length.
    std::future<void> PausedScan(std::chrono::milliseconds length) {
        // The future comes from std::async, so its destructor blocks until the pause is over. A
        // caller has to advance the clock or shut the helper down before the future goes out of
        // scope, or the test hangs.
        auto scan = std::async(std::launch::async, [this] { helper->PauseScanLoop(); });
        EXPECT_TRUE(standin::AwaitTimedWait(length));
        return scan;
    }

    size_t Releases() { return Log().Count("second(s), speed up"); }

    // Members are destroyed in reverse order, so the helper goes first, while the stopped clock
    // and the scripted load it uses are still in place.
    std::optional<standin::ScopedClockSpeed> m_stoppedClock;
    std::optional<standin::ScopedCpuLoad> m_load;
    std::optional<CSmartSleepHelper> helper;  ///< Made once the clock stands still, as its thread waits on it.
};

TEST_F(SmartSleepTest, WithTheModeOffOnlySingleThreadScansPause) {
    helper->PausePoolWorker();
    for (const auto& [level, pause] : {std::pair{1u, 80ms}, {3u, 20ms}}) {
        ASSERT_EQ(helper->SetPriorityLevel(level), SUCCESS);
        const auto scan = PausedScan(pause);
        standin::AdvanceClock(pause);
    }
    ASSERT_EQ(helper->SetPriorityLevel(5), SUCCESS);
    helper->PauseScanLoop();
}

// Mode 1 looks at this process alone: the 70 percent of the others does not hold scans back. Here
// 19 is quiet and 20 is not, so the single sample at 20 starts the count anew. Ten quiet samples
// in two runs of five release nothing; the sixth in the second run does.
TEST_F(SmartSleepTest, DefensiveModeReleasesScansAfterSixQuietSamplesInARow) {
    SetLoad(70, 25);
    BeginScan(1);
    SetLoad(70, 19);
    TakeSamples(5);
    SetLoad(70, 20);
    TakeSamples(1);
    SetLoad(70, 19);
    TakeSamples(5);
    EXPECT_EQ(Releases(), 0u);
    TakeSamples(1);
    ASSERT_EQ(Releases(), 1u);
    helper->PauseScanLoop();
    helper->PausePoolWorker();

    SetLoad(0, 30);
    // One busy sample is enough to bring the pauses back, and with a mode on they apply to pool
    // workers too.
    TakeSamples(1);
    const auto worker = std::async(std::launch::async, [this] { helper->PausePoolWorker(); });
    EXPECT_TRUE(standin::AwaitTimedWait(80ms));
    standin::AdvanceClock(80ms);
}

// The process's own 90 percent is ignored in mode 2, so three samples at level 3 release the
// scans. Load from others counts: 55 is 0x37, which reaches the threshold of 0x32, or 50.
TEST_F(SmartSleepTest, AggressiveModeGivesWayToOtherProcessesOnly) {
    ASSERT_EQ(helper->SetPriorityLevel(3), SUCCESS);
    SetLoad(0, 90);
    BeginScan(2);
    TakeSamples(3);
    EXPECT_EQ(Releases(), 1u);

    SetLoad(55, 0);
    TakeSamples(1);
    EXPECT_TRUE(Log().Contains("[SmartSleep] CPU usage= 0x37 >= 0x32 threshold"));
}

TEST_F(SmartSleepTest, SamplesOnlyWhileAScanRunsAndAModeIsOn) {
    SetLoad(0, 90);
    // The scan begins before the mode is set, the reverse of BeginScan, and sampling has to start
    // in this order as well.
    ASSERT_EQ(helper->IncreaseAndResume(), SUCCESS);
    ASSERT_EQ(helper->SetMode(SmartSleepMode{1}), SUCCESS);
    ASSERT_TRUE(standin::AwaitTimedWait(1000ms));
    ASSERT_EQ(helper->DecreaseAndSuspend(), SUCCESS);
    Log().Clear();

    // Five seconds would make samples due at one a second, but the only scan has ended.
    standin::AdvanceClock(5s);
    helper->DeInitialize();
    EXPECT_FALSE(Log().Contains("CPU usage"));
}

TEST_F(SmartSleepTest, ShutDownEndsAPauseAtOnce) {
    SetLoad(0, 90);
    BeginScan(1);
    auto scan = PausedScan(80ms);
    helper->DeInitialize();
    // The clock has not moved since the pause began, so this returns only because the shutdown
    // woke the scan.
    scan.get();
    helper->PauseScanLoop();
}

TEST_F(SmartSleepTest, RefusesUnknownLevelsAndModes) {
    EXPECT_EQ(helper->SetPriorityLevel(0), SUCCESS);
    EXPECT_EQ(helper->SetPriorityLevel(2), Status{0xE0FF0002});
    EXPECT_EQ(helper->SetMode(SmartSleepMode{3}), Status{0xE0FF0002});
    // Level 0 was accepted and pauses for 80 ms like level 1. The refused level 2 has left that
    // setting alone.
    const auto scan = PausedScan(80ms);
    standin::AdvanceClock(80ms);
}

TEST_F(SmartSleepTest, HelperWithoutItsEventsIsInert) {
    // The fixture's own helper was built in SetUp, so the fault strikes the one made below.
    const standin::ScopedFault fault("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, {.skip = 2});
    CSmartSleepHelper broken;

    EXPECT_TRUE(Log().Contains("Fail to create smart sleep events, ret = 0x8", 3));
    EXPECT_EQ(broken.IncreaseAndResume(), Status{0xE0FF0001});
    // Setting a mode reports success although the mode stays 0, so callers cannot tell from this
    // status that the helper does nothing.
    EXPECT_EQ(broken.SetMode(SmartSleepMode{1}), SUCCESS);
    EXPECT_EQ(broken.Mode(), SmartSleepMode{0});
    broken.PauseScanLoop();
}

/// On the system's own clock, which runs: each sample, one a second, finds the load that the test dictates.
class SmartSleepOnTheSystemClock : public Fixture {
protected:
    /// How long a pool worker's pause took.
    std::chrono::steady_clock::duration WorkerPause() {
        const auto start = std::chrono::steady_clock::now();
        helper->PausePoolWorker();
        return std::chrono::steady_clock::now() - start;
    }

    /// Waits until the sample that logged `line` has acted: it logs under the helper's lock before it acts, and a scan
    /// that begins and ends takes that lock after it.
    void AwaitSample(const char* line, std::size_t count) {
        ASSERT_TRUE(Log().WaitFor(line, count));
        ASSERT_EQ(helper->IncreaseAndResume(), SUCCESS);
        ASSERT_EQ(helper->DecreaseAndSuspend(), SUCCESS);
    }

    ScriptedCpuLoad load{0, 60};
    std::optional<CSmartSleepHelper> helper{std::in_place};  ///< Made after the load, as its thread samples it.
};

TEST_F(SmartSleepOnTheSystemClock, ScansPauseWhileThisProcessIsBusyAndAreReleasedAfterThreeQuietSamples) {
    constexpr const char* BUSY = "[SmartSleep] CPU usage= 0x3c >= 0x32 threshold";
    ASSERT_EQ(helper->SetPriorityLevel(3), SUCCESS);
    ASSERT_EQ(helper->SetMode(SmartSleepMode::Defensive), SUCCESS);
    ASSERT_EQ(helper->IncreaseAndResume(), SUCCESS);
    AwaitSample(BUSY, 1);
    EXPECT_GE(WorkerPause(), 15ms);  // a pause of 20 ms, less the system's tick

    load.Change(0, 10);
    AwaitSample("[SmartSleep] Slow 0x3 second(s), speed up", 1);
    EXPECT_EQ(Log().Count(BUSY), 1u);

    load.Change(0, 60);
    // The count covers the whole log, so this relies on exactly one earlier busy line, as checked
    // above; with two, the wait would end before the new load was sampled.
    AwaitSample(BUSY, 2);
    EXPECT_GE(WorkerPause(), 15ms);
    EXPECT_EQ(helper->DecreaseAndSuspend(), SUCCESS);
    helper->DeInitialize();
}

class ScanPriorityTest : public Fixture {
protected:
    ScanPriorityTest() {
        control.threadHandle = ScopedHandle(OpenThread(THREAD_SET_INFORMATION, FALSE, GetCurrentThreadId()));
    }

    ScanControl control;
};

// The sleep times at level 1 fit four times the setting, capped at 1000: 20 gives 80, and 300
// would give 1200. Four times 0x40000001 wraps to 4 in 32 bits, yet 1000 is expected. Level 0
// gives 80 even with a setting of 500.
TEST_F(ScanPriorityTest, LevelSetsThePriorityAndTheSleepTime) {
    const struct {
        uint16_t level;
        uint32_t timeToSleep;
        int priority;
        uint32_t sleepTime;
    } cases[] = {
        {1, 20, -2, 80},           {0, 500, -2, 80}, {1, 300, -2, 1000},
        {1, 0x40000001, -2, 1000}, {5, 20, 0, 0},    {3, 20, -1, 20},
    };
    for (const auto& [level, timeToSleep, priority, sleepTime] : cases) {
        SCOPED_TRACE(level);
        g_cSCMGSystemConfig.manualScanTimeToSleepMs = timeToSleep;
        EXPECT_EQ(ApplyThreadPriority(control, level), SUCCESS);
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priority);
        EXPECT_EQ(control.sleepTime, sleepTime);
    }
    // The last case leaves the thread at -1, so reading 0 afterwards shows that the priority was
    // really put back.
    RestoreThreadPriority(control);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 0);
}

TEST_F(ScanPriorityTest, FailureCarriesTheSystemErrorAndLeavesTheSleepTime) {
    const standin::ScopedFault fault("SetThreadPriorityBoost", ERROR_INVALID_HANDLE);
    // The low digits carry the system error, as ERROR_INVALID_HANDLE is 6. Level 1 would otherwise
    // have set a sleep time, which stays 0 on failure.
    EXPECT_EQ(ApplyThreadPriority(control, 1), Status{0xE0F00006});
    EXPECT_EQ(control.sleepTime, 0u);
}

}  // namespace
}  // namespace oxel::test
