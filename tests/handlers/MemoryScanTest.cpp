/*
 * Runs memory scans of processes through the loaded module and checks the status returned, the
 * commands the engine received and the actions sent on. A test scripts its siblings and settings,
 * starts the module, then calls Scan with a task from Realtime or Manual. A realtime task names
 * one process; a manual one names none, so the processes come from a scripted list or, failing
 * that, from the enumeration. Realtime detections are normally acted on from another thread, so
 * tests wait before reading the recording, while manual ones are acted on by the calling thread.
 */
#include <future>

#include "platform/abi/detection/MemoryScan.h"
#include "standin/windows/Clock.h"
#include "standin/windows/Faults.h"
#include "support/ChildProcess.h"
#include "support/CriticalMark.h"
#include "support/EchoImage.h"
#include "support/ExitHold.h"
#include "support/NoncriticalAnswer.h"
#include "support/PathListMessage.h"
#include "support/StandinOnly.h"
#include "support/handlers/ProcessFixture.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

class MemoryScan : public ProcessFixture {
protected:
    static ScanTask Realtime(DWORD processId, WStringView image) {
        ScanTask task = ScanTask::Realtime(ScanType::Memory, image);
        // A realtime task built without this kind and without the process id is turned away with
        // 0xE0FF0002, as RequestsThatAreNotScanned checks.
        task.request.kind = RequestKind::RealtimeMemory;
        task.Item().process = {.processId = processId};
        return task;
    }

    static ScanTask Manual() { return ScanTask::Manual(ScanType::Memory); }

    const Recording<SeenAction>& Actions() { return ActionManager().Actions(); }
};

TEST_F(MemoryScan, CleanProcessIsScannedInAContextOfItsOwn) {
    auto& requests = Engine().Record<KoraMemoryScanRequest>(CMD_KORA_ENG_SCAN_MEMORY);
    ScriptedSibling& peer = Script(ID_INTERFACE_MEMORY_SCAN_PEER);
    StartModule();

    EXPECT_EQ(Scan(Realtime(NO_PROCESS, m_cleanImage)), Status{0x20FF0000});
    // ElementsAre pins both number and order, so an extra, missing or reordered engine command
    // fails the test.
    EXPECT_THAT(Engine().Commands(), ElementsAre(0x20F00001, 0x20F00201, 0x20F00205, 0x20F00307, 0x20F00002));
    EXPECT_EQ(requests.At(0).processId, NO_PROCESS);
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(m_cleanImage));
    EXPECT_EQ(Engine().Scans().At(0).as, std::nullopt);
    EXPECT_THAT(ActionManager().Commands(), IsEmpty());
    EXPECT_THAT(peer.Commands(), IsEmpty());
}

TEST_F(MemoryScan, RequestsThatAreNotScanned) {
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\trusted")}));
    StartModule();

    EXPECT_EQ(Scan(Realtime(NO_PROCESS, TEXT("C:\\trusted\\a.exe"))), Status{0x200F0002});
    EXPECT_TRUE(Log().Contains("C:\\trusted\\a.exe hit real-time scan folder exclusion.", 2));
    EXPECT_EQ(Scan(ScanTask::Realtime(ScanType::Memory, m_cleanImage)), Status{0xE0FF0002});
    // One check for two requests: neither the excluded image nor the task without its kind reached
    // the engine.
    EXPECT_THAT(Engine().Commands(), IsEmpty());
    EXPECT_EQ(Scan(Realtime(NO_PROCESS, {})), Status{0xE0FF0007});

    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(Scan(Realtime(NO_PROCESS, m_cleanImage)), Status{0xE0FF0010});
    EXPECT_EQ(Scan(Manual()), Status{0xE0FF0010});
    EXPECT_EQ(Log().Count("KORA interface is not ready. asStatus = ", 5), 2u);
}

TEST_F(MemoryScan, FailedScanIsNeverASuccess) {
    const struct {
        Verdict verdict;
        std::uint32_t status;
    } cases[] = {
        {{.callFailure = OXEL_ERR_FAIL}, 0xE0FF0001},
        {{.status = OXEL_KORA_NO_MEMORY}, 0xE00F0011},
        {{.error = KORA_ERR_ACCESS}, 0xE00F000A},  // reported to the action manager, which succeeds
        {{.status = OXEL_KORA_SKIPPED}, 0x20FF0000},
    };
    const ChildProcess child;
    StartModule();
    for (const auto& [verdict, status] : cases) {
        Engine().Mark("clean", verdict);
        EXPECT_EQ(Scan(Realtime(child.Id(), m_cleanImage)), Status{status});
    }
    // Of the four rows only the access error leads to an action, and even that one leaves the
    // child running.
    EXPECT_EQ(Actions().Size(), 1u);
    EXPECT_TRUE(child.IsAlive());
}

TEST_F(MemoryScan, ContextThatOpensHalfwayIsClosed) {
    Engine().Answer(CMD_KORA_ENG_SET_FEEDBACK_CALLBACK, OXEL_KORA_PARAM_ERR);
    StartModule();
    EXPECT_EQ(Scan(Realtime(NO_PROCESS, m_cleanImage)), OXEL_KORA_PARAM_ERR);
    EXPECT_EQ(Scan(Manual()), OXEL_KORA_PARAM_ERR);
    // Both scans return the status of the failed setup step and hand no process to the engine; the
    // open count of zero shows that neither left its context behind.
    EXPECT_EQ(Engine().Scans().Size(), 0u);
    EXPECT_EQ(Engine().OpenContextCount(), 0u);
}

TEST_F(MemoryScan, RealtimeDetectionEndsTheProcessAndActsAfterTheScanIsGone) {
    const NoncriticalAnswer answer;
    const ChildProcess child;
    auto& notices = Script(ID_INTERFACE_MEMORY_SCAN_PEER).Record<MemoryDetectionNotice>(15, [](auto& notice) {
        return WString(notice.imagePath, notice.imagePathLength);
    });
    // Holds the action back until the request and the scan's record have been destroyed.
    Checkpoint beforeAction;
    // Reads the record only after Pass returns, by which time the test has destroyed the task.
    // Correct strings then show that the action does not depend on memory owned by the task.
    auto& seen = ActionManager().Record<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [&](const KoraActionRequest& action) {
        beforeAction.Pass();
        const ResourceBlock& resource = action.records->resource;
        return std::pair(WString(resource.pwszProcessImagePath), std::string(resource.request->TrackingId()));
    });
    StartModule();

    auto task = std::make_unique<ScanTask>(Realtime(child.Id(), m_markedImage));
    // Emptied so that the scan has to write an id itself; the one read back must be 36 characters
    // long and match the action's.
    SetFieldText(task->task.trackingId, {});
    EXPECT_EQ(Scan(*task), OXEL_SUCCESS);
    const std::string trackingId(task->task.TrackingId());
    task.reset();
    ASSERT_TRUE(beforeAction.WaitForArrival());
    // Checked while the action is held at the checkpoint, which shows that the process is ended
    // before its action is carried out.
    EXPECT_FALSE(child.IsAlive());

    // The module must not go while the action taker is in it.
    std::future<void> unloaded = std::async(std::launch::async, UnloadModule);
    // The timeout means the unload is blocked. It needs std::launch::async: a deferred call would
    // not start before get, and wait_for would report deferred instead.
    EXPECT_EQ(unloaded.wait_for(100ms), std::future_status::timeout);
    // Open must come before get, which would otherwise wait for an unload that is itself waiting
    // for the held action.
    beforeAction.Open();
    unloaded.get();

    ASSERT_EQ(Actions().Size(), 1u);
    const SeenAction action = Actions().At(0);
    EXPECT_EQ(action.path, m_markedImage);
    EXPECT_EQ(action.name, THREAT_NAME);
    EXPECT_EQ(action.action, ActionCode::Delete);
    EXPECT_EQ(action.contextId, REALTIME_TRACKING_ID);
    EXPECT_EQ(action.record.nSubjectProcessId, child.Id());
    EXPECT_EQ(action.record.resource.nType, ResourceType::Process);
    EXPECT_EQ(trackingId.size(), 36u);
    EXPECT_EQ(seen.At(0), std::pair(WString(m_markedImage), trackingId));
    EXPECT_THAT(notices.All(), ElementsAre(m_markedImage));
}

TEST_F(MemoryScan, OnlySomeActionsEndTheProcess) {
    const NoncriticalAnswer answer;
    const std::pair<ActionCode, bool> cases[] = {
        {ActionCode::Clean, true},      {ActionCode::Delete, true}, {ActionCode::DenyAccess, true},
        {ActionCode::Quarantine, true}, {ActionCode::Pass, false},  {ActionCode::LogOnly, false},
    };
    StartModule();
    std::size_t actions = 0;
    for (const auto& [action, ends] : cases) {
        const ChildProcess child;
        ActionManager().Decide(action);
        // The counter does two jobs: it gives each row its own path, ending in one underscore for
        // Clean, two for Delete and so on, and it is the number of actions WaitFor expects.
        EXPECT_EQ(Scan(Realtime(child.Id(), m_markedImage + WString(++actions, TEXT('_')))), OXEL_SUCCESS);
        // The action is sent from another thread and after the process has been ended, so once it
        // has arrived IsAlive gives a settled answer.
        ASSERT_TRUE(Actions().WaitFor(actions));
        EXPECT_EQ(child.IsAlive(), !ends) << ToUnderlying(action);
    }
}

TEST_F(MemoryScan, ListedProcessIsSparedAndSoIsOneThatCannotBeLookedUp) {
    const struct {
        ActionQueryKind list;
        std::uint8_t answer;
        Status queryStatus;
        std::uint32_t status;
    } cases[] = {
        {ActionQueryKind::WhiteList, 2, OXEL_SUCCESS, 0x20FF0000},
        {ActionQueryKind::WhiteList, 0, OXEL_ERR_FAIL, 0x20FF0000},
        {ActionQueryKind::SystemFile, 1, OXEL_SUCCESS, 0x20FF0000},
        {ActionQueryKind::SystemFile, 0, OXEL_ERR_FAIL, 0x20FF0000},
        {ActionQueryKind::SystemFile, 2, OXEL_SUCCESS, 0xE0FF0001},
    };
    const ChildProcess child;
    StartModule();
    for (const auto& row : cases) {
        // Only the query of the row's kind gets the scripted answer; the other kind gets 0 with
        // success, so a row shows the effect of one list alone. For {SystemFile, 1, OXEL_SUCCESS}
        // a white list query gets 0, the system file query gets 1, and the scan ends with
        // 0x20FF0000 and no action. A failed query spares the process too, while answer 2 for a
        // system file makes the scan fail.
        ActionManager().On<ActionInfoQuery, ActionInfoReply>(NOTIFY_ID_QUERY_ACTION_INFO, [row](auto& in, auto& out) {
            out.answer = in.kind == row.list ? row.answer : 0;
            return in.kind == row.list ? row.queryStatus : OXEL_SUCCESS;
        });
        EXPECT_EQ(Scan(Realtime(child.Id(), m_markedImage)), Status{row.status});
    }
    Organizer()->Remove(ID_INTERFACE_ACTION_MANAGER);
    EXPECT_EQ(Scan(Realtime(child.Id(), m_markedImage)), Status{0xE0FF0010});
    EXPECT_TRUE(child.IsAlive());
    EXPECT_EQ(Actions().Size(), 0u);
}

TEST_F(MemoryScan, ActionIsSentAtOnceWhenNoActionTakerHasIt) {
    StartModule();
    for (const std::string call : {"OpenProcess", "TerminateProcess", "CreateThread", "ResumeThread"}) {
        const ChildProcess child;
        // Declared after the child, so the fault starts once the child runs and is lifted before
        // the child is destroyed.
        const standin::ScopedFault fault(call, ERROR_ACCESS_DENIED);
        const std::size_t before = Actions().Size();
        EXPECT_EQ(Scan(Realtime(child.Id(), m_markedImage)), OXEL_SUCCESS) << call;
        // The action carries the test's own thread id, so it was sent inside Scan and can be read
        // without waiting. The size taken beforehand is the index of the new entry: 2 on the third
        // pass.
        EXPECT_EQ(Actions().At(before).threadId, GetCurrentThreadId()) << call;
    }
    ActionManager().Answer(NOTIFY_ID_DO_ACTION, OXEL_ERR_MODIFY_FAILED);
    EXPECT_EQ(Scan(Realtime(NO_PROCESS, m_markedImage)), OXEL_ERR_MODIFY_FAILED);
}

TEST_F(MemoryScan, ProcessThatDoesNotEndInTimeIsActedOnOnlyByAManualScan) {
    OXEL_NEEDS_STANDIN("the steered clock");
    // A tracer holds the killed process at the door.
    const ChildProcess child;
    const ExitHold hold(child.Id());
    if (!hold) {
        GTEST_SKIP() << "Processes cannot be traced here.";
    }
    ListProcesses({{child.Id(), m_markedImage.c_str()}, {NO_PROCESS, m_cleanImage.c_str()}});
    StartModule();
    const standin::ScopedClockSpeed frozen(0);

    EXPECT_EQ(Scan(Realtime(child.Id(), m_markedImage)), OXEL_SUCCESS);
    hold.AwaitEnd();
    // The clock may be moved only once the 5000 ms wait has begun; a wait that began after the
    // jump would find the clock standing still and not run out.
    ASSERT_TRUE(standin::AwaitTimedWait(5000ms));
    standin::AdvanceClock(5000ms);
    EXPECT_TRUE(Log().WaitFor("ActionTakerThreadFunc: WAIT_TIMEOUT"));
    EXPECT_EQ(Actions().Size(), 0u);

    // The manual scan waits on this thread, where the test cannot advance the clock during the
    // call, so the clock has to run by itself again.
    const standin::ScopedClockSpeed fast(100);
    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    EXPECT_TRUE(Log().Contains("ravage manual scan: TerminateProcess failed", 5));
    EXPECT_EQ(Actions().Size(), 1u);
}

TEST_F(MemoryScan, ImageOnARemoteDriveIsScannedAndActedOnAsTheProcess) {
    const ChildProcess child;
    StartModule();
    EXPECT_EQ(Scan(Realtime(child.Id(), TEXT("\\\\server\\share\\marked.exe"))), OXEL_SUCCESS);
    ASSERT_TRUE(Actions().WaitFor());

    const standin::Requester process{.threadId = 0, .processId = child.Id()};
    EXPECT_EQ(Engine().Scans().At(0).as, process);
    EXPECT_EQ(Actions().At(0).as, process);
}

TEST_F(MemoryScan, ManualScanGoesThroughEveryProcessWhateverBecomesOfOne) {
    const ChildProcess infected;
    ListProcesses({{infected.Id(), m_markedImage.c_str()},
                   {NO_PROCESS, nullptr},
                   {NO_PROCESS + 1, TEXT("C:\\bin\\broken.exe")},
                   {NO_PROCESS + 2, TEXT("C:\\trusted\\a.exe")},
                   {NO_PROCESS + 3, TEXT("C:\\bin\\cached.exe")},
                   {NO_PROCESS + 4, m_cleanImage.c_str()},
                   {NO_PROCESS + 5, TEXT("C:\\bin\\protected.exe")}});
    Engine().Mark("broken", {.status = OXEL_KORA_READ_ERR});
    Engine().Mark("protected", {.callFailure = OXEL_KORA_READ_ERR});
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\trusted")}));
    Cache(TEXT("C:\\bin\\cached.exe"));
    StartModule();

    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    EXPECT_THAT(Engine().ScannedPaths(),
                ElementsAre(m_markedImage, TEXT("C:\\bin\\broken.exe"), m_cleanImage, TEXT("C:\\bin\\protected.exe")));
    EXPECT_EQ(infected.IsAlive(), !SystemKeepsCriticalMarks());  // ended only where that is known to be safe
    ASSERT_EQ(Actions().Size(), 1u);
    EXPECT_EQ(Actions().At(0).threadId, GetCurrentThreadId());
    // The process without a path, the excluded one and the cached one drop out of the seven; the
    // two that failed still count, which leaves 4.
    EXPECT_EQ(LastProgress().scannedCount, 4u);
    EXPECT_EQ(LastProgress().addedCount, 1u);
    EXPECT_TRUE(Log().Contains("Get Image Path error, asStatus = 0xe018001b,pid = 0x1000000", 5));
    EXPECT_TRUE(Log().Contains("C:\\trusted\\a.exe hit manual scan folder exclusion. (ravage manual)", 2));
    EXPECT_EQ(Enumeration().Requests().Size(), 0u);
}

TEST_F(MemoryScan, ManualScanFailsWhenTheEngineScannedNoneOfItsProcesses) {
    ListProcesses({{NO_PROCESS, TEXT("C:\\bin\\broken.exe")}, {NO_PROCESS + 1, TEXT("C:\\bin\\cached.exe")}});
    Engine().Mark("broken", {.callFailure = OXEL_KORA_READ_ERR});
    Cache(TEXT("C:\\bin\\cached.exe"));
    StartModule();

    // The failed status outlives the cached process after it. In the test above the same failure
    // is covered by images that were scanned.
    EXPECT_EQ(Scan(Manual()), Status{0xE00F0008});
    EXPECT_TRUE(Log().Contains("KoraScanMemory failed, asStatus = 0xe00f0008,pid = 0x1000000", 3));
}

TEST_F(MemoryScan, ImageThatTheSiblingCannotNameIsAskedOfWindows) {
    const ChildProcess child;
    const WString image = EchoImageAsWindowsNamesIt();
    ListProcesses({{child.Id(), nullptr}, {NO_PROCESS, nullptr}});
    StartModule();
    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(image));
}

TEST_F(MemoryScan, ManualScanFallsBackOnTheEnumerationAndFailsOnlyWhenItScannedNoProcess) {
    const WCHAR* const protectedImage = TEXT("C:\\bin\\protected.exe");
    Enumerate("process", TEXT(""));
    Enumerate("process", m_cleanImage);
    Enumerate("process", protectedImage);  // the last status of the walk
    Engine().Mark("protected", {.callFailure = OXEL_KORA_READ_ERR});
    StartModule();

    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);               // no sibling
    ListProcesses({{NO_PROCESS, m_markedImage.c_str()}});  // a list that fits the first, too small, buffer
    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    ListProcesses({{NO_PROCESS, nullptr}, {NO_PROCESS + 1, nullptr}});
    Engine().Mark("clean", {.callFailure = OXEL_KORA_READ_ERR});
    EXPECT_EQ(Scan(Manual()), OXEL_KORA_READ_ERR);
    // Three walks of two paths each. The empty path is not handed over, and the marked image
    // listed for the second scan is missing, so that scan also used the enumeration.
    EXPECT_THAT(Engine().ScannedPaths(),
                ElementsAre(m_cleanImage, protectedImage, m_cleanImage, protectedImage, m_cleanImage, protectedImage));

    Organizer()->Remove(ID_INTERFACE_ENUM);
    EXPECT_EQ(Scan(Manual()), Status{0xE0FF000F});
}

TEST_F(MemoryScan, ProcessCountBeyondReasonIsNotMadeRoomFor) {
    Enumerate("process", m_cleanImage);
    ScriptedSibling& sysInfo = Script(ID_INTERFACE_KIT_SYSINFO);
    sysInfo.AnswerOthers(OXEL_ERR_UNSUPPORTED_COMMAND);
    sysInfo.On(CMD_SI_QUERY_ALL_PROCID, [](void*, void* out) {
        // 0x100001 is 1048577, one above 2^20. Taking it at its word would mean a buffer for that
        // many ids and a second query; the count of one query below shows that the scan goes to
        // the enumeration instead.
        static_cast<SiProcessIdList*>(out)->ulItemCount = 0x100001;
        return OXEL_SI_TOO_SMALL_BUFFER;
    });
    StartModule();

    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    EXPECT_EQ(sysInfo.Count(CMD_SI_QUERY_ALL_PROCID), 1u);
    EXPECT_TRUE(Log().Contains("ulItemCount = 0x100001,asStatus = 0xe0320003", 5));
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(m_cleanImage));
}

TEST_F(MemoryScan, StopReachesTheEngineAndLeavesTheOtherProcessesUnscanned) {
    ListProcesses({{NO_PROCESS, m_cleanImage.c_str()}, {NO_PROCESS + 1, m_markedImage.c_str()}});
    StopDuringFirstScan();
    // The engine reports the break as an error, but Scan and the last progress must give
    // 0x20180015 instead.
    Engine().Mark("clean", {.status = OXEL_KORA_BREAK_ERR});
    StartModule();

    EXPECT_EQ(Scan(Manual()), Status{0x20180015});
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(m_cleanImage));
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_STOP_SCAN), 1u);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

}  // namespace
}  // namespace oxel::test
