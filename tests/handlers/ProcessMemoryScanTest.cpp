/*
 * Runs realtime and manual process memory scans and checks what reaches the extended engine
 * interface, the action manager, the log and the metrics. A realtime task brings its image path
 * along, while for a manual one the scan looks the path up and writes it, with an event id and
 * labels, into the item. The fixture registers both recordings while it is constructed, before a
 * test starts the module, and later scans in a test add to them, so the index in At counts across
 * scans.
 */
#include "platform/abi/detection/MemoryScan.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "standin/kit/Metrics.h"
#include "standin/portable/Text.h"
#include "support/handlers/ProcessFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Holds copies of the strings behind the action's pointers, so a test can compare them after the
// handler has returned.
struct SeenPmsAction {
    WString location;
    WString processImagePath;
    std::string trackingId;
    DWORD processId = 0;
    std::byte lastResultByte{};
};

class ProcessMemoryScan : public ProcessFixture {
protected:
    // Both kinds of task carry this id, but only the realtime request takes it to the engine; the
    // manual one arrives with thread id 0.
    static constexpr DWORD THREAD_ID = 77;

    ScanTask Realtime() const {
        ScanTask task = ScanTask::Realtime(ScanType::ProcessMemory);
        task.Item().process = {.processId = NO_PROCESS, .threadId = THREAD_ID};
        // Must follow the assignment above, which replaces the whole struct and the path with it.
        SetFieldText(task.Item().process.imagePath, m_markedImage);
        return task;
    }

    static ScanTask Manual() {
        ScanTask task = ScanTask::Manual(ScanType::ProcessMemory);
        task.Item().process = {.processId = NO_PROCESS, .threadId = THREAD_ID};
        return task;
    }

    const Recording<KoraProcessMemoryScanRequest>& m_requests =
        Engine().Record<KoraProcessMemoryScanRequest>(CMD_KORA_ENG_SCAN_PROCESS_MEMORY);
    const Recording<SeenPmsAction>& m_actions = ActionManager().Record<PmsActionRecord>(39197, [](auto& action) {
        const ResourceBlock& resource = action.records->resource;
        return SeenPmsAction{
            WString(ViewOrEmpty(resource.pwszLocation)), WString(ViewOrEmpty(resource.pwszProcessImagePath)),
            std::string(action.request->TrackingId()), resource.nObjectProcessId, action.result->bytes[16663]};
    });
};

TEST_F(ProcessMemoryScan, CleanProcessIsScannedOnTheExtendedInterfaceAlone) {
    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    StartModule();
    EXPECT_EQ(Scan(Realtime()), Status{0x20FF0000});
    EXPECT_THAT(Engine().Commands(), ElementsAre(0x20F00001, 0x20F00206, 0x20F00309, 0x20F00002));
    EXPECT_EQ(Engine().ContextOptions().At(0).forProcessMemory, 1u);
    EXPECT_EQ(m_requests.At(0).processId, NO_PROCESS);
    EXPECT_EQ(m_requests.At(0).threadId, THREAD_ID);
    EXPECT_THAT(ActionManager().Commands(), IsEmpty());
}

TEST_F(ProcessMemoryScan, RealtimeDetectionIsSentWhateverItsLevelsButOnlyOfOneType) {
    StartModule();
    // Types 100 and 106 give the same scan status and the same log lines, so only m_actions tells
    // them apart: nothing is sent for 100, one action for 106.
    DetectInProcessMemory(ThreatType{100});
    EXPECT_EQ(Scan(Realtime()), Status{0x20FF0000});
    EXPECT_EQ(m_actions.Size(), 0u);

    DetectInProcessMemory(ThreatType{106});
    EXPECT_EQ(Scan(Realtime()), Status{0x20FF0000});
    const SeenPmsAction action = m_actions.At(0);
    EXPECT_EQ(action.location, m_markedImage);
    EXPECT_EQ(action.processImagePath, TEXT(""));
    EXPECT_EQ(action.trackingId, REALTIME_TRACKING_ID);
    EXPECT_EQ(action.processId, NO_PROCESS);
    EXPECT_EQ(action.lastResultByte, std::byte{42});
    EXPECT_EQ(Log().Count("[PMS][Skip] Virus Found!, pid = 0x1000000, image_path = " + portable::ToUtf8(m_markedImage) +
                              ", Virus Name = Test_Marker, Detection Level = 0x2, Prevention Level = 0x1",
                          3),
              2u);
    EXPECT_EQ(Log().Count("[PMS] Virus Found!", 4), 2u);
}

TEST_F(ProcessMemoryScan, ManualScanDescribesItsItem) {
    DetectInProcessMemory(ThreatType{106});
    StartModule();
    ScanTask nameless = Manual();
    // The scan must clear a path it cannot look up; otherwise this text would stay in the item and
    // name the wrong image.
    SetFieldText(nameless.Item().process.imagePath, TEXT("stale"));
    EXPECT_EQ(Scan(nameless), OXEL_SUCCESS);
    EXPECT_EQ(FieldText(nameless.Item().process.imagePath), TEXT(""));

    ListProcesses({{NO_PROCESS, m_markedImage.c_str()}});
    ScanTask task = Manual();
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    const ProcessTarget& target = task.Item().process;
    EXPECT_EQ(FieldText(target.imagePath), m_markedImage);
    EXPECT_EQ(FieldText(target.eventId).size(), 36u);
    EXPECT_EQ(FieldText(target.detectionSource), "On-demand scan");
    EXPECT_EQ(FieldText(target.scanLabel), TEXT("Manual Scan"));
    EXPECT_EQ(m_requests.At(1).threadId, 0u);
    EXPECT_EQ(m_actions.At(1).location, m_markedImage);
    EXPECT_EQ(m_actions.At(1).processImagePath, m_markedImage);
    EXPECT_FALSE(Log().Contains("[Skip]"));
}

TEST_F(ProcessMemoryScan, FailuresAreReturnedAndCountedApartFromSuccesses) {
    standin::EnableMetrics(true);
    StartModule();
    Engine().Mark("", {.status = OXEL_KORA_READ_ERR});
    EXPECT_EQ(Scan(Realtime()), OXEL_KORA_READ_ERR);
    Engine().Mark("", {.callFailure = OXEL_ERR_FAIL});  // the answer is left at zero
    EXPECT_EQ(Scan(Manual()), OXEL_ERR_FAIL);
    DetectInProcessMemory(ThreatType{106});
    EXPECT_EQ(Scan(Realtime()), OXEL_SUCCESS);

    ASSERT_TRUE(Succeeded(QvMetricsScanManager::Flush()));
    auto metrics = standin::AccumulatedMetrics();
    // The three scans add up as follows: the realtime read error counts as one realtime failure,
    // the failed manual call as one manual failure, and the detection as both a success and a
    // virus found.
    EXPECT_EQ(metrics["RealtimeScanProcessMemoryScanFail"].count, 1u);
    EXPECT_EQ(metrics["RealtimeScanProcessMemoryScanSuccess"].count, 1u);
    EXPECT_EQ(metrics["RealtimeScanProcessMemoryScanVirusFound"].count, 1u);
    EXPECT_EQ(metrics["ManualScanProcessMemoryScanFail"].count, 1u);
    EXPECT_EQ(metrics["ManualScanProcessMemoryScanSuccess"].count, 0u);
}

TEST_F(ProcessMemoryScan, RequestsThatAreNotScanned) {
    StartModule();
    ScanTask otherKind = Realtime();
    otherKind.request.kind = RequestKind::RealtimeMemory;
    EXPECT_EQ(Scan(otherKind), Status{0xE0FF0002});

    Engine().Answer(CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK, OXEL_KORA_PARAM_ERR);
    EXPECT_EQ(Scan(Manual()), OXEL_KORA_PARAM_ERR);
    EXPECT_TRUE(Log().Contains("InitKora(): Fail to call Set AdvFileInfoCallback, Error code: ", 5));

    // The earlier answer stays set, so each new fault has to strike sooner: the failed
    // initialization hides the failed callback, and the removed interface hides both.
    Engine().Answer(CMD_KORA_ENG_INITIALIZE_CONTEXT, Status{0xE0FF1001});
    EXPECT_EQ(Scan(Realtime()), Status{0xE0FF1001});
    EXPECT_TRUE(Log().Contains(
        "[PMS] Skip scan due to level is 0, pid = 0x1000000, path = " + portable::ToUtf8(m_markedImage), 5));

    Organizer()->Remove(ID_INTERFACE_KORAX);
    // 0x20FF0000 is also the status of a clean process, so the request count below is what shows
    // that nothing was scanned.
    EXPECT_EQ(Scan(Realtime()), Status{0x20FF0000});
    EXPECT_EQ(Scan(Manual()), Status{0x20FF0000});
    EXPECT_EQ(m_requests.Size(), 0u);
}

TEST_F(ProcessMemoryScan, ManualScanCanBeStoppedBeforeTheEngineHasTheProcess) {
    // The path lookup comes before the engine request, which makes it the place to stop a manual
    // scan early.
    Script(ID_INTERFACE_KIT_SYSINFO).On(CMD_SI_QUERY_PROCESS_IMAGE_PATH, [](void*, void*) { return StopScan(); });
    StartModule();
    EXPECT_EQ(Scan(Manual()), Status{0x20180015});
    EXPECT_EQ(m_requests.Size(), 0u);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

}  // namespace
}  // namespace oxel::test
