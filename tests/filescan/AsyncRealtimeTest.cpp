// Real-time requests that are answered after one scan, with their actions taken by a pool.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/abi/engines/Rampart.h"
#include "standin/portable/Text.h"
#include "standin/windows/Clock.h"
#include "support/ScanFixture.h"
#include "support/StandinOnly.h"
#include "support/ThreadRefusal.h"
#include "support/siblings/DenyListLog.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// In milliseconds, the unit of the setting. It has to be a constant, because the braces around its
// count below do not allow a narrowing conversion of a run-time value.
constexpr auto DELAY = 2500ms;

/// On the stand-in the clock stands still, so a job waits in its delay until the test lets it run.
class AsyncRealtime : public ScanFixture {
protected:
    AsyncRealtime() {
        if (HasStandin()) {
            m_stillClock.emplace(0);
        }
        Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, true);
        Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, std::uint32_t{DELAY.count()});
        // A job can be made only when this engine is present; without it the requester takes the
        // action itself.
        Script(ID_INTERFACE_KRB_ENGINE);
    }

    void LetClockRun() { m_stillClock.reset(); }

    // The clock has to run again before the base class cleans up, or a job still in its delay
    // would not come to its end.
    void TearDown() override {
        LetClockRun();
        ScanFixture::TearDown();
    }

    /// Returns when the job has taken its path off the deny list, which it does last. A test that calls this skips
    /// first where the clock cannot be held.
    void RunWaitingJob() {
        // The worker must already be waiting when the clock moves. If it began its wait after the
        // advance, it would sit out the full delay on a clock that stands still.
        ASSERT_TRUE(standin::AwaitTimedWait(DELAY));
        standin::AdvanceClock(DELAY);
        // Waits for one more such line than the jobs run so far, so each call covers one job. A
        // test that uses this must not clear the log in between.
        ASSERT_TRUE(Log().WaitFor("CAsyncDenyHelper::EraseDenyPath", ++m_jobsRun));
    }

    Status Access() { return Access(m_markedFile); }
    static Status Access(WStringView path) { return Scan(ScanTask::RealtimeFile(path)); }

    const WString m_markedFile = Own(TEXT("data\\marked.exe"));

private:
    std::optional<standin::ScopedClockSpeed> m_stillClock;
    std::size_t m_jobsRun = 0;
};

// Both accesses fall into the delay of the first job. They are scanned and blocked one by one, but
// share one entry on the deny list and one action. Once the job is done the path is free again,
// and the next access makes a new job.
TEST_F(AsyncRealtime, AccessIsBlockedAtOnceAndDeniedUntilTheOneActionIsTaken) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY, true);
    DenyListLog denied(Script(ID_INTERFACE_LFA));
    StartModule();
    // Drops what the start of the module did to the list, so that later checks see only the
    // accesses.
    denied.Take();

    for (int access = 0; access < 2; ++access) {
        ScanTask task = ScanTask::RealtimeFile(m_markedFile);
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
        // The call succeeds, as the request was handled; that the file is blocked stands in the
        // item's status.
        EXPECT_EQ(task.Item().status, OXEL_ACCESS_BLOCKED);
    }
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);
    EXPECT_THAT(denied.Take(), ElementsAre("async +" + portable::ToUtf8(m_markedFile)));

    RunWaitingJob();
    EXPECT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Engine().Scans().Size(), 2u) << "The job does not repeat the request's scan.";
    EXPECT_THAT(denied.Take(), ElementsAre("async -" + portable::ToUtf8(m_markedFile)));

    EXPECT_EQ(Access(), OXEL_SUCCESS);
    RunWaitingJob();
    EXPECT_EQ(ActionManager().Actions().Size(), 2u);
}

// The requester's thread, its task and the buffers in its report are all gone when the job runs.
// Had the job kept a pointer to any of them, the values checked at the end would be read from
// freed memory.
TEST_F(AsyncRealtime, JobNeedsNothingOfItsRequest) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Config().Set(OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE, std::uint64_t{1});
    Config().Set(OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, true);
    Config().Set(OXEL_CFG_KORAX_SCAN_BIT_MASK, 1);
    Config().Set(OXEL_CFG_BACKUP_FOLDER, Own(TEXT("backup")));
    MakeFile(Own(TEXT("backup\\earlier")), "");
    Script(ID_INTERFACE_KIT_SYSINFO);
    auto& clients = Script(ID_INTERFACE_RAMPART_ENGINE).Record<RampartDetectionReport>(0x20320021, [](auto& report) {
        // The share's length is in bytes, so 40 make 20 wide characters. Everything is copied here
        // because the report holds only pointers.
        return std::tuple(WString(report.pcwszShareName, report.shareNameLength / 2),
                          std::string(static_cast<const char*>(report.impersonationSid), 20),
                          std::string(static_cast<const char*>(report.clientAddress), 20));
    });
    // Two cleans are needed, so there are three scans: the request's own, one after the first
    // clean that still detects, and one after the second that does not. The two detections give
    // the two client reports.
    Engine().Mark("marked", {.detection = TEXT("Twice"),
                             .cleansNeeded = 2,
                             .beforeCallback = [this](const EngineSession&, KoraFileControlBlock& block) {
                                 const KoraCallbackData& data = *block.callbackData;
                                 EXPECT_TRUE(data.parentProcess->valid);
                                 EXPECT_TRUE(WStringView(data.subjectPath).ends_with(m_markedFile));
                             }});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();
    const std::tuple client(WString(20, TEXT('s')), std::string(20, 'i'), std::string(20, 'a'));

    // The request, and the stack of its thread, are gone before the job runs.
    std::thread([&] {
        // The thread copies the strings, so that the report points to memory that ends with the
        // thread and not to the test's own.
        const auto [share, sid, address] = client;
        const auto task = std::make_unique<ScanTask>(ScanTask::RealtimeFile(m_markedFile));
        task->task.message.PutString(MSG_ID_REQUEST_ID, "request 7");
        task->access.deviceType = DeviceType::Network;
        task->access.ulDesiredAccess = FILE_EXECUTE;
        task->report = {.eventClass = EventClass::FileAccess,
                        .accessType = AccessType::Create,
                        .fileOptionFlags = FileOptionFlag::RemoteClient,
                        .impersonationSid = sid.data(),
                        .impersonationSidLength = 20,
                        .shareName = share.data(),
                        .shareNameLength = 40,
                        .clientAddress = address.data(),
                        .clientAddressLength = 20};
        EXPECT_EQ(Scan(*task), OXEL_SUCCESS);
    }).join();
    RunWaitingJob();

    EXPECT_THAT(clients.All(), ElementsAre(client, client));
    ASSERT_EQ(Engine().Scans().Size(), 3u);
    const SeenScan rescan = Engine().Scans().At(1);
    EXPECT_EQ(rescan.sourceQuery->source_subtype, 3);
    // The rescan runs on a pool thread but names the thread and process that made the request.
    EXPECT_EQ(rescan.as, (standin::Requester{REQUESTER_THREAD_ID, REQUESTER_PROCESS_ID}));
    const SeenAction action = ActionManager().Actions().At(0);
    EXPECT_EQ(action.path, m_markedFile);
    EXPECT_EQ(action.contextId, "00000002-0001-0000-0000-000000000001");
    EXPECT_EQ(action.trackingId, "00000002-0001-0000-0000-000000000001");
    EXPECT_EQ(action.requestId, "request 7");
    const WString reservedBackup(action.message.WStringOrEmpty(7));
    EXPECT_TRUE(reservedBackup.starts_with(Own(TEXT("backup\\"))));
    EXPECT_EQ(GetFileAttributesW(reservedBackup.c_str()), INVALID_FILE_ATTRIBUTES) << "It stayed empty.";
}

// With a single worker, most of the six jobs are still queued when the module is unloaded.
// Unloading has to work through them all and not drop them.
TEST_F(AsyncRealtime, ShutDownLetsQueuedJobsFinish) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, 20u);
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER, 1u);
    StartModule();
    {
        std::vector<std::jthread> requesters;
        for (const WCHAR letter : WStringView(TEXT("abcdef"))) {
            // The letter is captured by value because it changes with each round of the loop. The
            // threads are joined at the end of the block, so all requests are answered before the
            // actions are counted.
            requesters.emplace_back([=, this] { EXPECT_EQ(Access(m_markedFile + letter), OXEL_SUCCESS); });
        }
    }
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);

    // Must come before the unload, which waits for jobs that in turn wait for the clock.
    LetClockRun();
    UnloadModule();

    EXPECT_EQ(ActionManager().Actions().Size(), 6u);
    EXPECT_EQ(Log().Count("[AsyncRealtime] this is realtime asynchronous scan/action thread."), 1u);
}

TEST_F(AsyncRealtime, PoolHasOneToSixteenWorkersAndAJobWithoutDelayDoesNotWait) {
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, 0u);
    constexpr std::string_view WORKER = "[AsyncRealtime] this is realtime asynchronous scan/action thread.";
    // Numbers from 1 to 16 are used as they are; those outside, here 0 and 17, fall back to 2.
    for (const auto& [configured, workers] : {std::pair{0u, 2u}, {1u, 1u}, {16u, 16u}, {17u, 2u}}) {
        SCOPED_TRACE(configured);
        Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER, configured);
        // The log runs on through all four starts, so only the difference belongs to this one.
        const std::size_t before = Log().Count(WORKER);
        StartModule();
        EXPECT_EQ(Access(), OXEL_SUCCESS);
        UnloadModule();
        EXPECT_EQ(Log().Count(WORKER) - before, workers);
    }
    EXPECT_EQ(ActionManager().Actions().Size(), 4u) << "Each job ran while the clock stood still.";
    EXPECT_FALSE(Log().Contains("[AsyncRealtime] Prepare to start action"));
}

TEST_F(AsyncRealtime, APoolThatCannotStartLeavesEveryActionToTheRequester) {
    // The module starts before threads are refused: the pool is set up by the first access that
    // needs it, not by the start.
    StartModule();
    {
        const ThreadRefusal refusal;
        if (!refusal) {
            GTEST_SKIP() << ThreadRefusal::WhatItNeeds();
        }
        EXPECT_EQ(Access(), OXEL_SUCCESS);
    }
    // Threads can be created again here, yet the first failure is remembered. That is why the log
    // has one failed creation but two fallbacks to the blocking flow.
    EXPECT_EQ(Access(Own(TEXT("data\\marked too.exe"))), OXEL_SUCCESS) << "The pool is not tried again.";

    ASSERT_EQ(ActionManager().Actions().Size(), 2u);
    EXPECT_EQ(ActionManager().Actions().At(0).threadId, GetCurrentThreadId());
    EXPECT_EQ(ActionManager().Actions().At(1).threadId, GetCurrentThreadId());
    EXPECT_EQ(Log().Count("create thread fail.", 5), 1u);
    EXPECT_EQ(
        Log().Count("[AsyncRealtime] Fail to init async realtime ios service helper. Run original blocking flow.", 3),
        2u);
    EXPECT_FALSE(Log().Contains("[AsyncRealtime] this is realtime asynchronous scan/action thread."));
}

// The pool is there but the job is not. The action then runs on the requester's own thread, after
// the one scan already made.
TEST_F(AsyncRealtime, ActionIsTakenAtOnceWhenNoJobCanBeMade) {
    Organizer()->Remove(ID_INTERFACE_KRB_ENGINE);
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    EXPECT_EQ(ActionManager().Actions().At(0).threadId, GetCurrentThreadId());
    EXPECT_EQ(Engine().Scans().Size(), 1u);
    EXPECT_TRUE(Log().Contains("[AsyncRealtime] Fail to init async realtime job. Run original blocking flow.", 3));
}

// A failed call to the engine is handed on unchanged, while an error that the engine reports for
// the file is translated, here into 0xE00F000A.
TEST_F(AsyncRealtime, FileThatWasNotScannedIsNoSuccess) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Engine().Mark("no answer", {.callFailure = Status{0xE0FF0001}});
    Engine().Mark("locked", {.error = KORA_ERR_ACCESS});
    StartModule();

    EXPECT_EQ(Access(Own(TEXT("clean"))), OXEL_SUCCESS);
    EXPECT_EQ(Access(Own(TEXT("no answer"))), Status{0xE0FF0001});
    EXPECT_EQ(Access(Own(TEXT("locked"))), Status{0xE00F000A});
    RunWaitingJob();
}

TEST_F(AsyncRealtime, AJobWhoseScanFailsIsLoggedUnlessTheScanEndedQuietly) {
    OXEL_NEEDS_STANDIN("the steered clock");
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER, 1u);
    // Clean is what makes a job scan its file again; without that there would be no second scan to
    // fail.
    ActionManager().Decide(ActionCode::Clean);
    StartModule();
    EXPECT_EQ(Access(), OXEL_SUCCESS);
    EXPECT_EQ(Access(Own(TEXT("data\\marked too.exe"))), OXEL_SUCCESS);

    // Each job scans its file again after the clean, by when the engine no longer answers.
    Engine().Mark("marked", {.callFailure = Status{0xA0180001}});
    Engine().Mark("marked too", {.callFailure = Status{0xE0FF0001}});
    RunWaitingJob();
    RunWaitingJob();

    // Two jobs failed but one line is written: 0xA0180001 counts as a quiet end and only
    // 0xE0FF0001 is logged.
    EXPECT_EQ(Log().Count("[AsyncRealtime] Fail to call extEngineKORA CallFunc()", 5), 1u);
    EXPECT_TRUE(Log().Contains(
        "File path: \\\\?\\" + portable::ToUtf8(Own(TEXT("data\\marked too.exe"))) + ", Error code: 0xe0ff0001", 5));
}

// The call succeeds, but the item's status tells that the verdict is not final, and the file goes
// to the task manager. With nothing detected there is no action to put off, so the test works with
// any clock.
TEST_F(AsyncRealtime, CleanFileWhoseCloudQueryFailedIsQueuedForARescan) {
    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
    Engine().Mark("unsure", {.skyq = {.useTaskManager = 1, .mode = SkyqRescanMode::TaskManager}});
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(Own(TEXT("unsure")));

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(task.Item().status, Status{0xE00F0013});
    EXPECT_EQ(AddedTasks().Size(), 1u);
    EXPECT_EQ(Engine().ContextOptions().Size(), 1u) << "No job is made.";
}

}  // namespace
}  // namespace oxel::test
