// The road of a manual task, and the commands that steer it.
#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/settings/ScanOption.h"
#include "standin/windows/Faults.h"
#include "support/ModuleFixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

/// Its scans have two items, and stand still in the first until the checkpoint opens.
class ManualScans : public ModuleFixture {
protected:
    // The order of the items matters: Boot comes first and blocks in the checkpoint, so a test can
    // send commands while a scan is surely under way. The count of Trojan scans then tells whether
    // the scan went on.
    ManualScans() {
        m_task.Add(ScanType::Boot);
        m_task.Add(ScanType::Trojan);
        ScriptHandler(ScanType::Boot, [this](ParamStartScan& param) {
            param.control->engineKind = m_engine;
            // Stored before the checkpoint is passed, so a test that has waited for the arrival
            // may use the pointer.
            m_control = param.control;
            m_firstItem.Pass();
            return OXEL_SUCCESS;
        });
        ScriptHandler(ScanType::Trojan, [this](auto&) {
            ++m_secondItemScans;
            return OXEL_SUCCESS;
        });
    }

    ScanTask m_task = ScanTask::Manual();
    EngineKind m_engine = EngineKind::None;
    // Borrowed from the running scan. Null means that the first handler has never run, which
    // StopBeforeStartScansNothing relies on.
    ScanControl* m_control = nullptr;
    Checkpoint m_firstItem;
    // Atomic because a BackgroundScan may raise it while the test reads it.
    std::atomic<int> m_secondItemScans = 0;
};

TEST_F(ManualScans, RunsFromAStartReportToAFinalReportOfTenThousand) {
    // Takes the place of the fixture's handler, which would stand at the closed checkpoint for
    // ever, as this scan runs on the test's own thread.
    ScriptHandler(ScanType::Boot, [this](ParamStartScan& param) {
        EXPECT_TRUE(WaitForProgress(TEXT("Start Scanning")));
        // An item may bring the progress up to 9999 only, so that 10000 is kept for the final
        // report.
        EXPECT_EQ(param.item->progressUpperBound, 9999);
        const ProgressIncrement found{TRACKING_ID.data(), 3};
        // Adds 3 to the count of the scan with this tracking id. The sum is seen again as
        // addedCount in the final report below.
        EXPECT_EQ(Call(0x12177, &found), Status{0x20FF0000});
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Boot)), Status{0x20FF0000});
    const std::vector<ScanProgress> reports = ProgressReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].progress, 0);
    EXPECT_EQ(reports[1].progress, 10000);
    EXPECT_EQ(reports[1].currentObject, TEXT("Scanning accomplished"));
    EXPECT_EQ(reports[1].scanState, ScanState{0x8002900});
    EXPECT_EQ(reports[1].returnCode, Status{0x20FF0000});
    EXPECT_EQ(reports[1].addedCount, 3u);

    // The same id as before, but its scan has ended. It is refused with a different status from a
    // request that has no id at all.
    const ProgressIncrement tooLate{TRACKING_ID.data(), 1};
    const ProgressIncrement nameless;
    EXPECT_EQ(Call(0x12177, &tooLate), Status{0xE0FF000F});
    EXPECT_EQ(Call(0x12177, &nameless), Status{0xE018000A});
    EXPECT_EQ(ResumeScan(), Status{0xE018000A});
}

TEST_F(ManualScans, AnOutsideCountForAScanWithoutAProgressRecordChangesNothing) {
    ScriptHandler(ScanType::Boot, [this](ParamStartScan& param) {
        // Takes the record out of the control for the length of one call. The local pointer keeps
        // it alive, and it has to go back because the scan still sends its final report from it.
        const std::shared_ptr<ManualScanProgress> kept = std::exchange(param.control->progress, nullptr);
        const ProgressIncrement found{TRACKING_ID.data(), 3};
        EXPECT_EQ(Call(0x12177, &found), Status{0x20FF0000});
        EXPECT_TRUE(Log().Contains("pManualScanProgress is NULL. pszTrackingId=" + std::string(TRACKING_ID), 5));
        param.control->progress = kept;
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Boot)), Status{0x20FF0000});
    // The call succeeded, yet its 3 was not added.
    EXPECT_EQ(ProgressReports().back().addedCount, 0u);
}

TEST_F(ManualScans, LendsTheHandlerItsContextsOptionAndABuffer) {
    constexpr std::string_view OTHER_CONTEXT = "00000003-0002-0000-0000-000000000002";
    Config().Set(OTHER_CONTEXT, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, 3u);
    std::vector<std::uint64_t> bufferSizes;
    ScriptHandler(ScanType::Boot, [&](ParamStartScan& param) {
        // The setting of 3 comes out as 3 shifted left by 20 bits, or 3145728, which shows that it
        // was read from the other context and turned from mebibytes into bytes.
        EXPECT_EQ(param.scanOption->maxFileScanSize, 3 << 20);
        EXPECT_EQ(param.scanOption->skipAttributes & 0x440000, 0x440000u);
        EXPECT_EQ(param.Task().TrackingId(), TRACKING_ID);
        EXPECT_TRUE(param.visitedPaths);
        const RawEvent& event = *param.Task().event.pOxel_Raw_Event;
        // Writes to the whole buffer, to show that all of the stated size can be used. With a size
        // of 0, as in the second scan, nothing is written.
        std::fill_n(event.pucIoBuffer, event.uiIoBufferSize, 0);
        bufferSizes.push_back(event.uiIoBufferSize);
        return OXEL_SUCCESS;
    });
    StartModule();

    ScanTask task = ScanTask::Manual(ScanType::Boot);
    task.request.mode = ManualScanMode{2};
    // Names the context whose settings the scan is to use. Its tracking id stays the usual one, as
    // the handler checks.
    task.task.message.PutString(0x20516, OTHER_CONTEXT);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    // The event is lent for the scan only, and the caller's task no longer points at it
    // afterwards.
    EXPECT_EQ(task.task.event.pOxel_Raw_Event, nullptr);

    ChangeSetting(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, true);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    // The first scan gets 0xA00000 bytes, which is 10 MiB. With multithreading on, the second gets
    // none.
    EXPECT_THAT(bufferSizes, ElementsAre(0xA00000, 0));
    // Two scans, one reuse: the first has to build the option and the second finds it.
    EXPECT_EQ(Log().Count("Reuse scan option from ctx: 00000003-0002"), 1u);
}

TEST_F(ManualScans, StopBeforeStartScansNothing) {
    // Opened in advance, as the second scan below really runs and would otherwise block this
    // thread.
    m_firstItem.Open();
    StartModule();
    // Sent before any scan has this id. The stop is remembered and meets the next scan that does.
    EXPECT_EQ(StopScan(), Status{0x20180015});

    EXPECT_EQ(Scan(m_task), Status{0xE0FF0007});
    EXPECT_EQ(m_control, nullptr);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});

    EXPECT_EQ(Scan(m_task), OXEL_SUCCESS) << "The stop is used up.";
}

TEST_F(ManualScans, APausedScanGoesOnWhenResumed) {
    StartModule();
    BackgroundScan scan(m_task);
    ASSERT_TRUE(m_firstItem.WaitForArrival());
    // The event that holds the scan between items: signalled while it may run, unsignalled while
    // it is paused.
    const Event& mayRun = m_control->runState->scanEvent;

    EXPECT_EQ(Control(0x12175, TRACKING_ID), Status{0x20FF0000});
    // A wait of zero only looks at the event. It would return true if the pause had not taken
    // hold.
    EXPECT_FALSE(mayRun.Wait(0));
    // Lets the first item finish. The pause then keeps the scan from reaching the second until it
    // is resumed.
    m_firstItem.Open();
    EXPECT_EQ(m_secondItemScans, 0);

    EXPECT_EQ(Control(0x12176, TRACKING_ID), Status{0x20FF0000});
    EXPECT_EQ(scan.Result(), OXEL_SUCCESS);
    EXPECT_EQ(m_secondItemScans, 1);
}

TEST_F(ManualScans, AStopEndsAScanWhetherThePauseCameBeforeOrAfter) {
    StartModule();
    BackgroundScan scan(m_task);
    ASSERT_TRUE(m_firstItem.WaitForArrival());

    // Pause, stop, a second stop and another pause, all while the first item is held. The second
    // stop gets a status of its own, and the last pause is accepted but must not keep the stopped
    // scan waiting, as nobody resumes it here.
    EXPECT_EQ(PauseScan(), Status{0x20FF0000});
    EXPECT_EQ(Control(0x12174, TRACKING_ID), Status{0x20FF0000});
    EXPECT_EQ(StopScan(), Status{0xE0180013});
    EXPECT_EQ(PauseScan(), Status{0x20FF0000});
    m_firstItem.Open();

    EXPECT_EQ(scan.Result(), Status{0x20180015}) << "The first item's success is not the scan's.";
    EXPECT_EQ(m_secondItemScans, 0);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

TEST_F(ManualScans, AResumeAfterTheStopTookEffectDoesNotMakeTheScanComplete) {
    // Both commands are sent from inside the item, so their order is certain without a second
    // thread.
    ScriptHandler(ScanType::Boot, [](auto&) {
        EXPECT_EQ(StopScan(), OXEL_SUCCESS);
        EXPECT_EQ(ResumeScan(), OXEL_SUCCESS);
        // With this status the item itself reports the stop. The resume that came before it must
        // not turn the result into a complete scan.
        return OXEL_MANUAL_SCAN_STOPPED;
    });
    StartModule();

    EXPECT_EQ(Scan(m_task), Status{0x20180015});
    EXPECT_EQ(m_secondItemScans, 0);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

TEST_F(ManualScans, NorDoesOneAfterAStopThatLeftTheStatusAlone) {
    ScriptHandler(ScanType::Boot, [](ParamStartScan& param) {
        EXPECT_EQ(StopScan(), OXEL_SUCCESS);
        // This question makes the scan take notice of the stop. The resume comes after it, and the
        // handler then returns success, so only what the scan itself remembers can still tell of
        // the stop.
        EXPECT_FALSE(param.control->MayContinue());
        EXPECT_EQ(ResumeScan(), OXEL_SUCCESS);
        return OXEL_SUCCESS;
    });
    StartModule();

    std::ignore = Scan(m_task);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

TEST_F(ManualScans, AReportSinkThatThrowsDoesNotHoldTheScan) {
    // Every report of the scan now ends in an exception, the first one included. None may escape
    // into the scan or leave it waiting.
    Script(ID_INTERFACE_REPORT).On(14097, [](void*, void*) -> Status { throw std::runtime_error("sink"); });
    m_firstItem.Open();
    StartModule();
    EXPECT_EQ(Scan(m_task), OXEL_SUCCESS);
}

TEST_F(ManualScans, ARefusedDuplicateLeavesTheRunningScanStoppable) {
    StartModule();
    BackgroundScan scan(m_task);
    ASSERT_TRUE(m_firstItem.WaitForArrival());

    // Uses the id of the scan that is still held in its first item, so it is refused at once
    // instead of waiting. An empty id is refused with the same status.
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Trojan)), Status{0xE0FF0007});
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Trojan, "")), Status{0xE0FF0007});
    // Would fail if the refusal had removed the record of the running scan along with that of the
    // duplicate.
    EXPECT_EQ(StopScan(), Status{0x20FF0000});
    m_firstItem.Open();
    EXPECT_EQ(scan.Result(), Status{0x20180015});
    EXPECT_EQ(m_secondItemScans, 0);
}

TEST_F(ManualScans, CommandsAreForwardedToTheEngineThatHoldsTheScan) {
    // Copies the id into a string, so that it can be compared after the call that passed it has
    // ended.
    const auto idOf = [](const char* id) { return std::string(id); };
    const auto& virusScanStops =
        Script(ID_INTERFACE_KORA_ENGINE).Record<KoraStopScanRequest>(0x20F00304, [&](auto& in) {
            return idOf(in.trackingId);
        });
    const auto& cleanupStops = Script(ID_INTERFACE_RVE_ENGINE).Record<const char*>(4, idOf);
    const auto& spywareStops = Script(ID_INTERFACE_PELO_ENGINE).Record<const char*>(8, idOf);
    ScriptHandler(ScanType::Boot, [this](ParamStartScan& param) {
        // The commands go by the engine noted here, so it must be set before the first of them.
        param.control->engineKind = m_engine;
        EXPECT_EQ(PauseScan(), OXEL_SUCCESS);
        EXPECT_EQ(ResumeScan(), OXEL_SUCCESS);
        // Returns the stop's own success, yet the loop below expects each scan to end as stopped.
        return StopScan();
    });
    StartModule();

    // Four kinds for three scripted engines, so one kind has no engine to forward to and its scan
    // must stop all the same.
    for (const std::uint16_t engine : std::array<std::uint16_t, 4>{0, 1, 2, 3}) {
        m_engine = EngineKind{engine};
        EXPECT_EQ(Scan(m_task), Status{0x20180015});
    }
    // Each engine is used in one of the four scans, so these lists show what it was sent. One gets
    // pause, resume and stop as 6, 5 and 4, in the order of the calls. The other two get the stop
    // alone.
    EXPECT_THAT(Script(ID_INTERFACE_KORA_ENGINE).Commands(), ElementsAre(0x20F00304));
    EXPECT_THAT(Script(ID_INTERFACE_RVE_ENGINE).Commands(), ElementsAre(6, 5, 4));
    EXPECT_THAT(Script(ID_INTERFACE_PELO_ENGINE).Commands(), ElementsAre(8));
    for (const auto* stops : {&virusScanStops, &cleanupStops, &spywareStops}) {
        EXPECT_EQ(stops->At(0), TRACKING_ID);
    }
}

TEST_F(ManualScans, ThePriorityFollowsTheCommandAndIsGivenBack) {
    OXEL_DataHandleWrapper message;
    const std::uint16_t lowest = 1;
    message.PutBinary(0x2070F, &lowest, sizeof lowest);
    ScriptHandler(ScanType::Boot, [&](ParamStartScan& param) {
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), -1);
        // Sent from another thread and waited for. The priority that changes is that of the
        // scanning thread, from -1 at level 3 to -2 at level 1, not that of the sender.
        EXPECT_EQ(std::async(std::launch::async, [&] { return Control(0x2058, TRACKING_ID, message); }).get(),
                  OXEL_SUCCESS);
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), -2);
        EXPECT_EQ(param.control->sleepTime, 80u);
        return OXEL_SUCCESS;
    });
    StartModule();

    m_task.request.priorityLevel = 3;
    EXPECT_EQ(Scan(m_task), OXEL_SUCCESS);
    // The scan ran on this thread, so its normal priority of 0 must be back once the scan returns.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 0);
    EXPECT_EQ(Control(0x2058, TRACKING_ID, message), Status{0xE0FF000F});

    // The third event of a scan whose id is new is the one that it waits on at its end.
    const standin::ScopedFault noEndEvent("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, {.skip = 2});
    // A new id, so that the scan has to create its events and meets the fault.
    SetFieldText(m_task.task.trackingId, "another");
    EXPECT_EQ(Scan(m_task), Status{0xE0FF0013});
    // The failed start must undo what it had done: the priority is normal again, and the next line
    // shows that no scan is left under the new id.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 0);
    EXPECT_EQ(PauseScan("another"), Status{0xE018000A});
}

TEST_F(ManualScans, InAutomaticModeThePriorityChoosesSmartSleep) {
    Config().Set(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 100u);
    m_firstItem.Open();
    StartModule();
    // Level 1 stands between two levels that choose mode 1, so the test also shows the mode
    // changing back and forth from scan to scan instead of keeping its first value.
    for (const auto& [level, mode] : std::vector<std::pair<std::uint16_t, std::uint32_t>>{{3, 1}, {1, 0}, {5, 1}}) {
        m_task.request.priorityLevel = level;
        EXPECT_EQ(Scan(m_task), OXEL_SUCCESS);
        EXPECT_EQ(g_pScanManager->SmartSleep().Mode(), SmartSleepMode{mode}) << level;
    }
}

}  // namespace
}  // namespace oxel::test
