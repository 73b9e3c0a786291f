// What becomes of a file whose cloud query failed, or that could not be opened.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/services/Skyq.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/rescan/DeferScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "standin/windows/Clock.h"
#include "support/ModuleFixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// The file handler's cloud query fails for every path that has "fails" in it, and for every first scan.
class Rescans : public ModuleFixture {
protected:
    // The feature is switched on before the module starts. Starting is left to the tests, so that
    // they can change settings or scripted answers first.
    Rescans() {
        Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
        ScriptHandler(ScanType::File, [this](ParamStartScan& param) { return ScanFile(param); });
    }

    // Plays the file handler's part: it hands the outcome of a made-up cloud query to
    // CheckSKYQQueryResult, which arranges the retry or counts the file as done. The scan itself
    // succeeds either way, so a test sees the effect of the query alone.
    Status ScanFile(ParamStartScan& param) {
        const WString path = param.item->locator;
        const bool isRescan = param.Task().IsRescan();
        if (isRescan) {
            m_rescanned.Add(path);
        }
        // First scans share one set of failed paths, through which a path whose task was refused
        // reaches the next request. A rescan passes no set, so it has nowhere to leave its path.
        param.skyqFailedPaths = isRescan ? nullptr : &m_failedPaths;
        SkyqQueryResult result{.rescanDelayMs = 250, .useTaskManager = m_useTaskManager};
        const ScanProgressEvent event{.currentObject = path.c_str(),
                                      .uProgressIncrement = 1,
                                      .uProgressUpperBound = param.item->progressUpperBound,
                                      .task = &param.Task(),
                                      .uiScanState = ScanState::File,
                                      .countedFlag = 1,
                                      .itemFlag = param.item->file.itemFlag};
        const bool fails = !isRescan || path.find(TEXT("fails")) != WString::npos;
        ScanManager::CheckSKYQQueryResult(param, false, path.c_str(), event, fails, result);
        return OXEL_SUCCESS;
    }

    // True sends the retry to the task manager as a new task. The offline tests turn it off, and
    // the file then goes into the module's own queue.
    bool m_useTaskManager = true;
    PathSet m_failedPaths;
    Recording<WString> m_rescanned;
};

TEST_F(Rescans, AScanEndsOnlyAfterItsRescanWhichContinuesItsProgress) {
    StartModule();
    for (const std::size_t round : {0, 1}) {  // The second time the id has no named event any more.
        ScanTask task = ScanTask::ManualPath(TEXT("\\\\?\\UNC\\server\\a.exe"));
        // These fields show what a rescan task takes over from its scan. Below, 0x20AF8 arrives
        // with its 34, while 0x209C8 arrives as 0 and not 9.
        task.task.message.PutUInt32(0x20A60, 12);
        task.task.message.PutUInt32(0x20AF8, 34);
        task.task.message.PutUInt32(0x209C8, 9);
        Log().Clear();
        BackgroundScan scan(task);
        // This line is logged once the scan has come to wait for its rescans, so the rescan task
        // has been requested by then and can be fetched.
        ASSERT_TRUE(Log().WaitFor("GetRescanCount TrackingID="));

        const TaskRecord rescan = AddedTasks().At(round);
        EXPECT_EQ(rescan.command, 124097u);
        // The delay of 250 ms in units of 100 ns. The negative sign makes it relative to now, as
        // in Windows timers.
        EXPECT_EQ(rescan.dueTime, -2'500'000);
        EXPECT_EQ(rescan.ContextId(), MANUAL_CONTEXT_ID);
        EXPECT_EQ(rescan.message.Int32Or(0x209C6), 8);
        EXPECT_EQ(rescan.message.WStringOrEmpty(0x20962), TEXT("\\\\server\\a.exe"));
        EXPECT_EQ(rescan.message.UInt32Or(0x20AF8), 34u);
        // The default of 1 tells a stored 0 from a missing field.
        EXPECT_EQ(rescan.message.UInt32Or(0x209C8, 1), 0u);

        // Running the rescan is what releases the waiting scan. Result() would not return if it
        // were asked for first.
        EXPECT_EQ(Scan(ScanTask::Rescan(rescan)), OXEL_SUCCESS);
        EXPECT_EQ(scan.Result(), OXEL_SUCCESS);
        EXPECT_EQ(task.Item().status, Status{0xE00F0013});
        // The file was scanned twice but counts once. The previous progress of 1 comes from the
        // first scan, so the rescan went on from there and did not start at 0.
        EXPECT_EQ(LastProgress().countedFiles, 1u);
        EXPECT_EQ(LastProgress().previousProgress, 1);
        EXPECT_LT(Log().Count("GetRescanCount"), 5u) << "The scan must wait, not spin.";
        // With the last rescan done the tracking id is no longer registered, and this is the
        // answer for such an id.
        EXPECT_EQ(PauseScan(), Status{0xE018000A});
    }
}

TEST_F(Rescans, AStoppedScanStaysAddressableUntilItsLastRescanAndStopsIt) {
    StartModule();
    {
        // The inner block ends the life of the task and the background scan, so the calls after it
        // reach what the module itself still keeps under the id.
        ScanTask task = ScanTask::ManualPath(Own(TEXT("a.exe")));
        BackgroundScan scan(task);
        ASSERT_TRUE(Log().WaitFor("GetRescanCount TrackingID="));
        EXPECT_EQ(StopScan(), OXEL_SUCCESS);
        std::ignore = scan.Result();
        EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
    }

    const ProgressIncrement found{TRACKING_ID.data(), 1};
    EXPECT_EQ(Call(0x12177, &found), Status{0x20FF0000});
    // The id is still known, so a second stop gets a different code from the one that an
    // unregistered id gets at the end of the test.
    EXPECT_EQ(StopScan(), Status{0xE0180013});
    EXPECT_EQ(Control(0x2058, TRACKING_ID), Status{0x20FF0000});
    EXPECT_TRUE(Log().Contains("Task finished."));

    // The stop also covers the outstanding rescan: it is refused before the handler sees the file,
    // and the id goes with it.
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), Status{0xE0FF0007});
    EXPECT_THAT(m_rescanned.All(), IsEmpty());
    EXPECT_EQ(PauseScan(), Status{0xE018000A});
}

TEST_F(Rescans, OneThatOutlivesItsScanCannotBeLeftPaused) {
    StartModule();
    ScanTask task = ScanTask::ManualPath(Own(TEXT("a.exe")));
    BackgroundScan scan(task);
    ASSERT_TRUE(Log().WaitFor("GetRescanCount TrackingID="));
    EXPECT_EQ(StopScan(), OXEL_SUCCESS);
    std::ignore = scan.Result();

    // The resume lifts the stop, which would otherwise have the rescan refused as in the test
    // above.
    EXPECT_EQ(ResumeScan(), OXEL_SUCCESS);
    EXPECT_EQ(PauseScan(), OXEL_SUCCESS);
    // The scan was paused last and nobody resumes it. If the rescan honoured that pause, this call
    // would never return.
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), OXEL_SUCCESS);
}

TEST_F(Rescans, ARefusedTaskIsNotWaitedForAndItsPathGoesWithTheNext) {
    // The module asks for a rescan task with command 34102. The refused requests still show up in
    // AddedTasks.
    Script(ID_INTERFACE_TASK_MANAGER).Answer(34102, OXEL_ERR_FAIL);
    StartModule();
    ScanTask task = ScanTask::ManualPath(Own(TEXT("b.exe")));
    task.AddPath(Own(TEXT("a.exe")));

    // Returns although no rescan has run: a scan that counted refused tasks as outstanding would
    // wait here forever.
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(PauseScan(), Status{0xE018000A});
    // The second request carries both paths, since the first one's was kept in the shared set.
    // They come in the set's order, a.exe before b.exe, and not in the order of the scan.
    const TaskRecord second = AddedTasks().At(1);
    EXPECT_EQ(second.message.WStringOrEmpty(0x20962, 0), Own(TEXT("a.exe")));
    EXPECT_EQ(second.message.WStringOrEmpty(0x20962, 1), Own(TEXT("b.exe")));
}

TEST_F(Rescans, ARetryThatCannotBeAskedForWhereNoLaterFileCanTakeItIsLogged) {
    StartModule();
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(TEXT("C:\\fails.exe"))), OXEL_SUCCESS);
    // Refuses tasks from here on. The first request has to be accepted, because its rescan is
    // needed below.
    Script(ID_INTERFACE_TASK_MANAGER).Answer(34102, OXEL_ERR_FAIL);

    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), OXEL_SUCCESS) << "A rescan keeps no set of failed paths.";

    // The second request is the refused one. It came from the rescan, whose path contains "fails"
    // and so fails again.
    EXPECT_EQ(AddedTasks().Size(), 2u);
    EXPECT_TRUE(Log().Contains("the file is not retried: C:\\fails.exe", 5));
}

TEST_F(Rescans, EveryRescanOfARealtimeScanIsRun) {
    StartModule();
    // A real-time scan does not wait for its rescan, so both calls return while their tasks are
    // still outstanding under one shared tracking id.
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("a.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("b.exe")))), OXEL_SUCCESS);
    for (const TaskRecord& rescan : AddedTasks().All()) {
        EXPECT_EQ(Scan(ScanTask::Rescan(rescan)), OXEL_SUCCESS);
    }
    EXPECT_THAT(m_rescanned.All(), ElementsAre(Own(TEXT("a.exe")), Own(TEXT("b.exe"))));
    EXPECT_THAT(ProgressReports(REALTIME_TRACKING_ID), IsEmpty());
    // The shared id must last until the second rescan and be gone after it.
    EXPECT_EQ(PauseScan(REALTIME_TRACKING_ID), Status{0xE018000A});
}

TEST_F(Rescans, RealtimeRescansOutliveAStopAndARestart) {
    StartModule();
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("a.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("b.exe")))), OXEL_SUCCESS);
    // Leaves one rescan done and one outstanding, so the shared real-time id is in use when the
    // notifications arrive.
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), OXEL_SUCCESS);

    EXPECT_EQ(Notify(Notification{4104}), Status{0x60FF0013});
    EXPECT_EQ(Notify(Notification{4106}), Status{0x20FF0000});
    // The task was requested before the two notifications, yet its rescan is still accepted
    // afterwards.
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(1))), OXEL_SUCCESS);
    EXPECT_THAT(m_rescanned.All(), ElementsAre(Own(TEXT("a.exe")), Own(TEXT("b.exe"))));
}

TEST_F(Rescans, TheBootScanAtShutdownRunsWhateverRealtimeRescansAreOutstanding) {
    Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 1u);
    Config().Set(0x12810009, true);
    // The boot scan is made to fail with a code of its own. That code in the log below proves that
    // this handler was reached.
    ScriptHandler(ScanType::Boot, [](auto&) { return Status{0xE018000B}; });
    // Stands for the flow that the module asks for the boot scan during the notification. It scans
    // at once, inside the call, so the module gets the scan's result as the answer.
    Script(ID_INTERFACE_MANUAL_SCAN_FLOW).On<TaskRecord>(24106, [](const TaskRecord& task) {
        return Scan(ScanTask::Manual(ScanType::Boot, task.TrackingId()));
    });
    StartModule();
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("a.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("b.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), OXEL_SUCCESS);  // The real-time id is registered now.

    EXPECT_EQ(Notify(Notification{4117}), Status{0x60FF0013});
    EXPECT_TRUE(Log().Contains("scan boot virus when shutdown failed. asResult=0xe018000b", 5));
    EXPECT_EQ(StopScan(), Status{0xE0FF0007});
}

TEST_F(Rescans, TheEnginesRescanModeDecides) {
    // Mode 0 leaves the choice open: a failed query or a plain archive then settles on 2, provided
    // the task manager may be used in the archive's case. Mode 1 stays as it is, 3 is turned into
    // 1, and the unknown 9 is left alone.
    const struct {
        bool plainArchive, failed;
        std::uint32_t useTaskManager, mode, settledMode;
        CloudVerdict verdict;
    } cases[] = {
        {false, false, 1, 0, 0, CloudVerdict::Final},       {true, false, 0, 0, 0, CloudVerdict::Final},
        {true, false, 1, 0, 2, CloudVerdict::NeedsRescan},  {false, false, 1, 1, 1, CloudVerdict::NeedsRescan},
        {false, false, 0, 3, 1, CloudVerdict::NeedsRescan}, {false, true, 1, 0, 2, CloudVerdict::NeedsRescan},
        {false, false, 0, 9, 9, CloudVerdict::Unknown},
    };
    StartModule();
    for (const auto& expected : cases) {
        // Traces the index of the case. This works because expected refers to the array element
        // itself and is not a copy.
        SCOPED_TRACE(&expected - cases);
        SkyqQueryResult result{.useTaskManager = expected.useTaskManager, .mode = SkyqRescanMode{expected.mode}};
        EXPECT_EQ(CloudRescans::JudgeQuery(expected.plainArchive, TEXT("a"), expected.failed, result),
                  expected.verdict);
        EXPECT_EQ(result.mode, SkyqRescanMode{expected.settledMode});
    }
}

TEST_F(Rescans, WithoutTheFeatureAFailedQueryIsJustProgress) {
    // Overrides the constructor's setting, which has effect because the module has not been
    // started yet.
    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 0u);
    StartModule();
    EXPECT_EQ(Scan(ScanTask::ManualPath(Own(TEXT("a.exe")))), OXEL_SUCCESS);
    // The failed file is counted at once as finished, and no task was requested, so the scan had
    // nothing to wait for.
    EXPECT_EQ(LastProgress().countedFiles, 1u);
    EXPECT_EQ(AddedTasks().Size(), 0u);
}

TEST_F(Rescans, ALaterLifeStartsWithTheSettingsOfAFreshLoad) {
    StartModule();
    ASSERT_TRUE(g_cSCMGSystemConfig.skyqFeatureEnabled);
    // The settings live in a global object that outlasts the module's life, so the next start has
    // to read the feature switch again and not keep the old value.
    UnloadModule();

    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 0u);
    StartModule();
    ASSERT_FALSE(g_cSCMGSystemConfig.skyqFeatureEnabled);  // Else the scan below would wait for a rescan forever.
    EXPECT_EQ(Scan(ScanTask::ManualPath(Own(TEXT("a.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(AddedTasks().Size(), 0u);
}

/// Time stands still but for `Pass`, so the offline thread makes exactly the passes that a test asks for.
class OfflineRescans : public Rescans {
protected:
    // IDLE and BUSY must equal the waits that the offline thread really makes, because Pass
    // recognises a wait by its length. The thread waits IDLE when it replayed nothing and BUSY
    // after a replay.
    static constexpr std::chrono::milliseconds IDLE = 3000ms;
    static constexpr std::chrono::milliseconds BUSY = 20ms;
    static constexpr CommandId CLOUD_STATE_QUERY = 0x22400005;  ///< Asked once a pass.

    OfflineRescans() {
        if (HasStandin()) {
            // Time is frozen before the module starts, so the offline thread's first wait already
            // runs on the stopped clock.
            m_frozen.emplace(0);
        }
        m_useTaskManager = false;
        Cloud().On<SkyqRequest, CommandReply>(CLOUD_STATE_QUERY, [this](auto&, CommandReply& reply) {
            OXEL_DataHandleWrapper info(0x100DF);
            // In this reply 2 means that the cloud can be reached and 1 that it cannot.
            info.PutUInt32(0xD0001, m_online ? 2 : 1);
            OXEL_DataHandleWrapper message;
            message.PutData(info);
            reply.message = message.Release();
            return OXEL_SUCCESS;
        });
        // Runs the rescan inside the call, so a replay is complete before the thread goes into its
        // next wait.
        Script(ID_INTERFACE_MANUAL_SCAN_FLOW).On<TaskRecord>(124098, [](const TaskRecord& task) {
            return Scan(ScanTask::Rescan(task));
        });
    }

    // A first scan fails its query, so scanning a path is enough to queue it.
    void Queue(std::initializer_list<WStringView> paths) {
        for (const WStringView path : paths) {
            EXPECT_EQ(Scan(ScanTask::RealtimeFile(path)), OXEL_SUCCESS);
        }
    }

    /// Lets the thread's present wait end, and returns when it has begun a wait of the length given. Where the clock
    /// cannot be steered, the thread keeps its own pace: this returns when it has asked for the cloud's state once
    /// more.
    void Pass(std::chrono::milliseconds nextWait) {
        if (!HasStandin()) {
            ASSERT_TRUE(Cloud().WaitForCall(CLOUD_STATE_QUERY, Cloud().Count(CLOUD_STATE_QUERY) + 1));
            return;
        }
        // The thread must already be in its wait. Time advanced too early would not shorten a wait
        // that begins afterwards.
        ASSERT_TRUE(standin::AwaitTimedWait(m_wait));
        // Moves time by the present wait and remembers the next one. From IDLE, Pass(BUSY)
        // advances 3000 ms and then expects a wait of 20 ms.
        standin::AdvanceClock(std::exchange(m_wait, nextWait));
        // The start of the next wait shows that the pass is over. A wait of another length is not
        // accepted, so this also checks whether the pass replayed a file.
        ASSERT_TRUE(standin::AwaitTimedWait(nextWait));
    }

    /// Brings the cloud back and returns when the thread has replayed that many files, one a pass, and has then found
    /// nothing more to replay. At the thread's own pace that takes two passes more, the second an idle period later.
    void ReplayAll(int replays) {
        m_online = true;
        if (!HasStandin()) {
            ASSERT_TRUE(m_rescanned.WaitFor(m_rescanned.Size() + replays));
            ASSERT_TRUE(Cloud().WaitForCall(CLOUD_STATE_QUERY, Cloud().Count(CLOUD_STATE_QUERY) + 2));
            return;
        }
        // A pass that replays a file is followed by the short wait. The closing pass finds the
        // queue empty and goes back to the long one.
        for (int count = 0; count < replays; ++count) {
            Pass(BUSY);
        }
        Pass(IDLE);
    }

    ScriptedSibling& Cloud() { return Script(ID_INTERFACE_SKYQ); }

    static bool IsQueued(const WCHAR* path) {
        bool queued = false;
        EXPECT_EQ(Call(0x12182, path, &queued), OXEL_SUCCESS);
        return queued;
    }

    static Status PowerEvent(std::uint32_t bits) {
        OXEL_DataHandleWrapper state(0x10127);
        state.PutUInt32(0x20A3E, 1);
        state.PutUInt32(0x20A94, bits);
        OXEL_DataHandleWrapper message;
        message.PutData(state);
        return SendEvent(0x1000200E, message);
    }

    std::optional<standin::ScopedClockSpeed> m_frozen;
    // The length of the wait that the thread is in now. It starts as IDLE because the thread's
    // first wait is a long one.
    std::chrono::milliseconds m_wait = IDLE;
    // Written by the test and read by the cloud handler during the offline thread's query, hence
    // atomic.
    std::atomic<bool> m_online = false;
};

TEST_F(OfflineRescans, WaitForTheCloudThenReplayInTurnUpToTheRetryLimit) {
    Config().Set(OXEL_CFG_SCMGR_MAX_RESCAN_RETRY_COUNT, 3u);
    StartModule();
    Queue({TEXT("C:\\fails"), TEXT("\\\\?\\C:\\b"), TEXT("\\\\?\\UNC\\server\\a"), TEXT("C:\\fails")});
    // The cloud is still offline, so the pass ends in another long wait and replays nothing.
    Pass(IDLE);
    EXPECT_THAT(m_rescanned.All(), IsEmpty());
    EXPECT_TRUE(IsQueued(TEXT("C:\\b")));
    EXPECT_TRUE(IsQueued(TEXT("\\\\?\\UNC\\server\\a")));
    EXPECT_FALSE(IsQueued(TEXT("C:\\c")));

    // Five replays are b and a once each and "fails" three times, the retry limit. Queueing
    // "fails" twice gave it one place, and after a failure it goes to the back, behind b and a.
    ReplayAll(5);
    EXPECT_THAT(m_rescanned.All(), ElementsAre(TEXT("C:\\fails"), TEXT("\\\\?\\C:\\b"), TEXT("\\\\server\\a"),
                                               TEXT("C:\\fails"), TEXT("C:\\fails")));
}

TEST_F(OfflineRescans, AFileThatFailsAgainOutOfTurnDisplacesNoOther) {
    StartModule();
    Queue({TEXT("C:\\a"), TEXT("C:\\b"), TEXT("C:\\c")});
    // Scans b under the offline tracking id while a is at the head of the queue, as if b had been
    // replayed out of turn.
    ScanTask replayOfB = ScanTask::ManualPath(TEXT("C:\\b"), OFFLINE_RESCAN_TRACKING_ID);
    EXPECT_EQ(Scan(replayOfB), OXEL_SUCCESS);

    ReplayAll(3);
    // The failure moves b itself from the middle to the end. Had the head been removed in its
    // stead, a would be missing here.
    EXPECT_THAT(m_rescanned.All(), ElementsAre(TEXT("C:\\a"), TEXT("C:\\c"), TEXT("C:\\b")));
}

TEST_F(OfflineRescans, NeitherASuspensionNorAMissingFlowLosesAFile) {
    OXEL_NEEDS_STANDIN("the steered clock");  // Each change must fall between two given passes.
    ScriptedSibling& flow = Script(ID_INTERFACE_MANUAL_SCAN_FLOW);
    m_online = true;
    StartModule();
    Queue({TEXT("C:\\a")});

    EXPECT_EQ(PowerEvent(0x20002), OXEL_SUCCESS);
    // Without the bit 0x20000 this event does not end the suspension: the pass after it still
    // replays nothing, though the cloud is online.
    EXPECT_EQ(PowerEvent(0x00008), OXEL_SUCCESS);
    Pass(IDLE);
    EXPECT_EQ(PowerEvent(0x20008), OXEL_SUCCESS);
    // The later replay shows that the event above ended the suspension. The flow is taken away
    // before the next pass, so that pass has nobody to send the file to and must keep it.
    Organizer()->Remove(ID_INTERFACE_MANUAL_SCAN_FLOW);
    Pass(IDLE);
    EXPECT_THAT(flow.Commands(), IsEmpty());

    // Replaces the scripted rescan with a failure, so the replay is seen through the flow's
    // commands and not through m_rescanned.
    flow.Answer(124098, OXEL_ERR_FAIL);
    Organizer()->Register(ID_INTERFACE_MANUAL_SCAN_FLOW, flow);
    ReplayAll(1);
    EXPECT_THAT(flow.Commands(), ElementsAre(124098)) << "A call that was made and failed is not repeated.";
}

TEST_F(OfflineRescans, TheQueueIsBoundedAndSurvivesARestartButForOne) {
    const auto& replays = Script(ID_INTERFACE_MANUAL_SCAN_FLOW).Record<TaskRecord>(124098);
    Config().Set(OXEL_CFG_SKYQ_RESCAN_MAX_COUNT, 3u);
    StartModule();
    Queue({TEXT("C:\\c"), TEXT("C:\\b"), TEXT("C:\\a"), TEXT("C:\\d")});
    // The queue holds three files, so the fourth is turned away and none of the earlier ones is
    // pushed out.
    EXPECT_FALSE(IsQueued(TEXT("C:\\d")));
    UnloadModule();
    EXPECT_EQ(Config().Find<std::uint64_t>(0x2870002), 3u);

    StartModule();
    // Three files were saved but two are replayed. C:\c, the first one queued, does not come back,
    // and a now comes before b.
    ReplayAll(2);
    EXPECT_THAT(m_rescanned.All(), ElementsAre(TEXT("C:\\a"), TEXT("C:\\b")));
    EXPECT_EQ(replays.At(0).ContextId(), "00000002-0001-0000-0000-000000000001");
    EXPECT_EQ(replays.At(0).TrackingId(), "00000002-0006-0000-0000-000000000001");
    // 180 seconds in units of 100 ns, negative because it is relative.
    EXPECT_EQ(replays.At(0).dueTime, -1'800'000'000);

    UnloadModule();
    EXPECT_EQ(Config().Find<std::uint64_t>(0x2870002), 0u) << "A drained queue must not come back.";
    const std::optional<OXEL_DataHandleWrapper> saved = Config().Find<OXEL_DataHandleWrapper>(0x2880009);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->DataId(), 0x203E9u);
    // The saved list is still there but holds no entries: the drained queue overwrote it at
    // unload.
    EXPECT_EQ(saved->GetSizeOf(0x203E8), 0u);
}

TEST_F(OfflineRescans, NeitherARepeatedNorAnAbandonedFileUsesUpTheRoom) {
    Config().Set(OXEL_CFG_SKYQ_RESCAN_MAX_COUNT, 2u);
    Config().Set(OXEL_CFG_SCMGR_MAX_RESCAN_RETRY_COUNT, 2u);
    StartModule();
    // The same file three times takes one of the two places. It is replayed twice, the retry
    // limit, and then given up.
    Queue({TEXT("C:\\fails"), TEXT("C:\\fails"), TEXT("C:\\fails")});
    ReplayAll(2);

    // Both files fit in a queue of two, so the abandoned file must have given its place back.
    Queue({TEXT("C:\\a"), TEXT("C:\\b")});
    ReplayAll(2);
    EXPECT_THAT(m_rescanned.All(), ElementsAre(TEXT("C:\\fails"), TEXT("C:\\fails"), TEXT("C:\\a"), TEXT("C:\\b")));
}

using DeferScan = ModuleFixture;

TEST_F(DeferScan, OnlyAPassingOpenErrorDefersAndTheFlowLearnsOfTheAccess) {
    ScanTask scan = ScanTask::RealtimeFile(Own(TEXT("a.exe")));
    scan.report.accessType = AccessType{4};
    scan.report.clientAddress = "addr";
    scan.report.clientAddressLength = 4;
    // The length claims 8 characters while no name is set, so building the deferred task must not
    // rely on the length alone.
    scan.report.shareNameLength = 8;  // Without a name.
    const TaskRecord& task = *scan.Bind().task;

    EXPECT_EQ(AddDeferScanTask(Organizer(), 32, task, nullptr), Status{0x20FF0000}) << "Deferring is off.";
    Config().Set(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, 1u);
    StartModule();
    // Deferring is on now, but no real-time flow has been scripted yet, which gives this error.
    // Scripting the flow any earlier would hide the case.
    EXPECT_EQ(AddDeferScanTask(Organizer(), 32, task, nullptr), Status{0xE0FF0031});
    EXPECT_EQ(AddDeferScanTask(Organizer(), 32, TaskRecord{}, nullptr), Status{0xE0FF0007});

    const auto& deferred = Script(ID_INTERFACE_REALTIME_FLOW).Record<TaskRecord>(24133);
    // All eight errors are answered with success, though two of them defer nothing. The return
    // value therefore does not tell whether a task was made; the record of the flow does.
    for (const DWORD error : {1, 2, 5, 32, 300, 742, 765, 802}) {
        EXPECT_EQ(AddDeferScanTask(Organizer(), error, task, nullptr), Status{0x20FF0000});
    }
    EXPECT_EQ(deferred.Size(), 6u);

    EXPECT_EQ(QueryDeferScanInfo(Organizer(), task, TEXT("C:\\other"), RequestKind::Realtime), OXEL_SUCCESS);
    // The query made the seventh record, at index 6. It names the task's own file a.exe and not
    // the path C:\other that was passed in.
    const TaskRecord last = deferred.At(6);
    EXPECT_EQ(last.dueTime, 5);
    EXPECT_EQ(last.message.WStringOrEmpty(0x20BBE), Own(TEXT("a.exe")));
    EXPECT_EQ(last.message.UInt32Or(0x20A60), REQUESTER_PROCESS_ID);
    EXPECT_EQ(last.message.UInt32Or(0x1C0006, 1), 0u);
    // The access type of 4 set on the scan's report above.
    EXPECT_EQ(last.message.UInt32Or(0x1C0007), 4u);
    EXPECT_EQ(last.message.Int32Or(0x190001), 2);
}

}  // namespace
}  // namespace oxel::test
