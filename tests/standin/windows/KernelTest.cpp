// Handles, events, waits, timers, time and the environment.

#include <psapi.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "standin/windows/Clock.h"
#include "standin/windows/CpuLoad.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "standin/windows/core/Time.h"
#include "support/Fixture.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using namespace standin;

TEST(Handles, AClosedHandleDoesNotNameItsSuccessorAndClosingKeepsTheLastError) {
    HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A value put there beforehand shows whether a successful CloseHandle leaves the last error
    // alone.
    SetLastError(32);
    EXPECT_TRUE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), 32U);
    // The last error belongs to one thread: a new thread starts with 0 while this one still holds
    // 32.
    std::thread([] { EXPECT_EQ(GetLastError(), 0U); }).join();

    // Made right after the close, when a system that reuses handle values at once would give it
    // the closed one. Setting the stale handle would then signal this event, which the last check
    // rules out.
    const Event successor(Event::Kind::ManualReset);
    for (HANDLE invalid : {closed, HANDLE{}, INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_FALSE(SetEvent(invalid));
        EXPECT_FALSE(CloseHandle(invalid));
        EXPECT_EQ(GetLastError(), 6U);
    }
    EXPECT_FALSE(successor.Wait(0));
}

TEST(Faults, HitOnlyTheChosenCallsWhileTheyLive) {
    const auto create = [](const char* name) { return bool(Event(Event::Kind::AutoReset, Event::State::Clear, name)); };
    // Of the calls whose name contains "bad", the first is let through and the second fails with
    // 1450. "good" does not match and uses up neither count. The third matching call succeeds
    // again although the fault still lives, because its one failure is spent.
    const ScopedFault fault("CreateEventA", 1450, {.subject = TEXT("bad"), .skip = 1, .times = 1});
    EXPECT_TRUE(create("good") && create("a bad one"));
    EXPECT_FALSE(create("a bad one"));
    EXPECT_EQ(GetLastError(), 1450U);
    EXPECT_TRUE(create("a bad one"));
}

TEST(Events, TheLowestIndexWinsAndOnlyItsSignalIsUsedUp) {
    const Event clear(Event::Kind::AutoReset);
    const Event once(Event::Kind::AutoReset, Event::State::Signalled);
    const Event later(Event::Kind::AutoReset, Event::State::Signalled);
    const Event lasting(Event::Kind::ManualReset, Event::State::Signalled);
    // Index 0 is never signalled. The first wait uses up once and gives 1, the second uses up
    // later and gives 2, and lasting then gives 3 twice, as a manual-reset event stays signalled.
    // If the first wait also took the signal of later, the second would give 3.
    for (const std::size_t expected : {1, 2, 3, 3}) {
        EXPECT_EQ(WaitForAny(0, clear, once, later, lasting), expected);
    }
    lasting.Reset();
    EXPECT_EQ(WaitForAny(1, clear, once, later, lasting), std::nullopt);
}

TEST(Events, WaitingThreadsCannotMissASignalThatIsResetAtOnce) {
    for (const Event::Kind kind : {Event::Kind::ManualReset, Event::Kind::AutoReset}) {
        const Event event(kind);
        const auto wait = [&] { return event.Wait(20'000); };
        auto first = std::async(std::launch::async, wait);
        auto second = std::async(std::launch::async, wait);
        // Both threads must be inside their waits before the signal comes. A wait that began after
        // the Reset would miss it and run out its 20 seconds.
        ASSERT_TRUE(AwaitTimedWait(20s, 2));
        event.Set();
        // One auto-reset signal releases one thread. The second Set must wait until a single
        // waiter is left, since two in a row could merge into one signal.
        if (kind == Event::Kind::AutoReset) {
            EXPECT_TRUE(AwaitTimedWait(20s, 1));
            event.Set();
        }
        // The released threads may not have run yet. Their waits must still succeed, although the
        // event is clear again by then.
        event.Reset();
        EXPECT_TRUE(first.get() && second.get());
    }
}

TEST(Events, AnAutoResetSignalIsNeitherLostNorDoubledWhileWaitsTimeOut) {
    // On a faster clock the waits of 1 ms keep timing out while the token is passed round, so
    // timeouts and signals meet often.
    const ScopedClockSpeed fast(100);
    const Event token(Event::Kind::AutoReset, Event::State::Signalled);
    const Event done(Event::Kind::ManualReset);
    int passes = 0;  // Guarded by the token alone.
    std::vector<std::jthread> threads;
    while (threads.size() < 4) {
        threads.emplace_back([&] {
            // An empty index is a timeout and goes round again, since it does not equal 0. Index 1
            // means that this thread holds the token and may touch passes. done is listed first,
            // so it ends the loop even when the token is signalled too.
            for (std::optional<std::size_t> index; (index = WaitForAny(1, done, token)) != 0U;) {
                if (index) {
                    (++passes < 2000 ? token : done).Set();
                }
            }
        });
    }
    // Joins the threads, so that passes is read after the last write. A lost token would leave
    // nobody to set done and hang here; a doubled one could carry the count past 2000.
    threads.clear();
    EXPECT_EQ(passes, 2000);
}

TEST(Events, ANameLastsAsLongAsItsEvent) {
    {
        const Event first(Event::Kind::ManualReset, Event::State::Signalled, "scan");
        // Asks for a clear event but gets the existing one with its state: 183 tells that the name
        // was taken, and the wait of 0 finds it signalled.
        const ScopedHandle second(CreateEventA(nullptr, TRUE, FALSE, "scan"));
        EXPECT_EQ(GetLastError(), 183U);
        EXPECT_EQ(WaitForSingleObject(second.Get(), 0), 0U);
    }
    EXPECT_FALSE(Event(Event::Kind::ManualReset, Event::State::Clear, "scan").Wait(0));
}

// A callback that the test can hold open: it reports through entered that it runs, and stays
// inside until mayReturn is set.
struct TimerProbe {
    static void OnTimer(void* parameter, BOOLEAN) {
        // Copies the shared pointer, because the test may end and drop its own as soon as it has
        // set mayReturn. The copy keeps both events alive until the callback is through with them.
        const auto probe = *static_cast<std::shared_ptr<TimerProbe>*>(parameter);
        probe->entered.Set();
        probe->mayReturn.Wait();
    }

    Event entered{Event::Kind::AutoReset};
    Event mayReturn{Event::Kind::ManualReset};
};

TEST(Timers, FireWhenDueAndReportACallbackThatStillRuns) {
    // With the clock standing still, a timer comes due through AdvanceClock alone, however slowly
    // the test runs.
    const ScopedClockSpeed frozen(0);
    auto probe = std::make_shared<TimerProbe>();
    HANDLE deleted = nullptr, kept = nullptr;
    // Due after 1 ms but deleted before the clock moves. If it fired all the same, the abort would
    // end the test program.
    ASSERT_TRUE(CreateTimerQueueTimer(
        &deleted, nullptr, [](void*, BOOLEAN) { std::abort(); }, nullptr, 1, 0, 0));
    ASSERT_TRUE(CreateTimerQueueTimer(&kept, nullptr, TimerProbe::OnTimer, &probe, 3'600'000, 0, WT_EXECUTEONLYONCE));
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, deleted, nullptr));

    // One millisecond short of its 3,600,000 the kept timer must still be pending; the last one
    // fires it.
    AdvanceClock(1h - 1ms);
    EXPECT_TRUE(AwaitTimedWait(1h));
    AdvanceClock(1ms);
    probe->entered.Wait();
    // The callback is still held in mayReturn.Wait, so the deletion returns FALSE with 997 instead
    // of waiting for it. Waiting would hang, as mayReturn is set afterwards.
    EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, kept, nullptr));
    EXPECT_EQ(GetLastError(), 997U);
    probe->mayReturn.Set();
}

TEST(Time, EveryClockFollowsTheSteering) {
    const ULONGLONG ticks = GetTickCount64();
    const __time64_t seconds = _time64(nullptr);
    // At a million times the speed, the hour of sleep takes about 3.6 ms.
    const ScopedClockSpeed fast(1'000'000);
    Sleep(3'600'000);
    EXPECT_GE(GetTickCount64() - ticks, 3'600'000U);
    EXPECT_GE(_time64(nullptr) - seconds, 3599);
}

TEST(Time, CalendarTimesAndExtremeFileTimesConvert) {
    // The third field is the day of the week, which the conversion ignores: 0 means Sunday, but 29
    // February 2000 was a Tuesday.
    SYSTEMTIME time{2000, 2, 0, 29, 12, 30, 15, 250};
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
    EXPECT_EQ(ToTimespec(fileTime).tv_sec, 951'827'415);
    EXPECT_EQ(ToTimespec(fileTime).tv_nsec, 250'000'000);
    // 2001 is no leap year, so the same day is refused.
    time.wYear = 2001;
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime));

    // File times count units of 100 ns from 1601, which is 11,644,473,600 seconds before the Unix
    // epoch.
    EXPECT_EQ(ToFileTicks(ToFileTime(timespec{0, 0})).count(), 116'444'736'000'000'000);
    // Times out of range are clamped, not wrapped: the earliest becomes 0, and the latest keeps a
    // high half that is still positive as a signed number.
    EXPECT_EQ(ToFileTicks(ToFileTime(timespec{INT64_MIN, 0})).count(), 0);
    EXPECT_EQ(ToFileTime(timespec{INT64_MAX, 999'999'999}).dwHighDateTime, 0x7FFFFFFFU);
}

TEST(Time, TheSystemsKernelTimeIncludesItsIdleTime) {
    FILETIME idle{}, kernel{}, user{};
    ASSERT_TRUE(GetSystemTimes(&idle, &kernel, &user));
    EXPECT_GE(ToFileTicks(kernel), ToFileTicks(idle));

    const ScopedCpuLoad load(30, 10);
    ASSERT_TRUE(GetSystemTimes(&idle, &kernel, &user));
    // Loads of 30 and 10 leave 60 of 100 idle, 600 ms of the second. Kernel time contains that
    // idle time already, so kernel and user time alone make up the whole second.
    EXPECT_EQ(ToFileTicks(idle), 600ms);
    EXPECT_EQ(ToFileTicks(kernel) + ToFileTicks(user), 1s);
}

TEST(Environment, UnknownNamesStayAsTheyAre) {
    SetEnvironmentVariableW(TEXT("Once"), TEXT("%OS%"));
    const WStringView expected = TEXT("C:\\%none%\\5%Windows_NT %OS% %");
    // Names match whatever their case, and an unknown one keeps its percent signs. In "5%%OS%" the
    // first sign stays and %OS% is replaced. The value of Once is itself "%OS%" and is not
    // expanded again, and the lone sign at the end stays.
    const WCHAR* text = TEXT("%systemdrive%\\%none%\\5%%OS% %ONCE% %");
    WCHAR buffer[64] = {};
    // A buffer of 4 is too small, yet the result is the full length needed, with the closing null
    // counted.
    EXPECT_EQ(ExpandEnvironmentStringsW(text, buffer, 4), expected.size() + 1);
    EXPECT_EQ(ExpandEnvironmentStringsW(text, buffer, 64), expected.size() + 1);
    EXPECT_EQ(buffer, expected);
}

TEST(Processes, IdsThatLinuxReadsAsGroupsDoNotOpen) {
    // As a signed id for kill, 0 would mean the caller's own process group and 0xFFFFFFFF, which
    // is -1, every process that it may signal. 0x7FFFFFFF is positive but above any id that Linux
    // gives out.
    for (const DWORD id : {0U, 0xFFFFFFFFU, 0x7FFFFFFFU}) {
        EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, id), nullptr);
        EXPECT_EQ(GetLastError(), 87U);
    }
}

using ProcessImage = Fixture;

TEST_F(ProcessImage, IsNamedOnTheDriveThatHoldsIt) {
    const ScopedHandle process(OpenProcess(0x410, FALSE, GetCurrentProcessId()));
    WCHAR path[MAX_PATH] = {};
    // No drive holds the program's folder yet, so its path has no Windows name and the length is
    // 0.
    EXPECT_EQ(GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH), 0U);

    MapDrive(TEXT('P'), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH), 16U);
    EXPECT_EQ(WStringView(path), TEXT("P:\\standin_tests"));
    // Room for 3 characters takes two and the closing null, so the name is cut to "P:" and 2 is
    // returned.
    EXPECT_EQ(GetModuleFileNameExW(process.Get(), nullptr, path, 3), 2U);
    EXPECT_EQ(WStringView(path), TEXT("P:"));
}

}  // namespace
}  // namespace oxel::test
