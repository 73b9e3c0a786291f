// Which detections wait for the Cobra scan, and the queue in which they do.
#include <ctime>
#include <vector>

#include "filescan/road/CobraTarget.h"
#include "scanmanager/ScanManager.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

class CobraTargetTest : public ScanFixture {
public:
    static std::vector<std::int64_t> TakeTimes() {
        std::vector<std::int64_t> times;
        // `TakeAll` also empties the queue, so each check starts afresh.
        for (const CobraQueueItem& item : g_pScanManager->CobraMomList().TakeAll()) {
            times.push_back(item.landingTime);
        }
        return times;
    }

    static std::vector<std::int64_t> TimesQueuedFor(const KoraScanParameter& record, std::uint64_t installTime) {
        // Calls the rule directly with the flag set, so the results depend on the record and the
        // install time alone.
        ScanControl control;
        control.uiScanFlags = ScanFlag::CollectCobraTargets;
        AddCobraTarget({.control = &control}, record, installTime);
        return TakeTimes();
    }
};

TEST_F(CobraTargetTest, ScanQueuesItsDetectionOnlyWhenTheRequestWantsTargets) {
    AddFile(Own(TEXT("a.exe")), MARKER);
    StartModule();
    // Set after the start of the module. It must not be 0, with which nothing is queued; at 1, any
    // ordinary file time is late enough.
    g_ullInstallTime = 1;
    ScanTask task = ScanTask::RealtimeFile(Own(TEXT("a.exe")));
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    task.request.uiScanFlags.Set(ScanFlag::CollectCobraTargets);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    const std::vector<CobraQueueItem> targets = g_pScanManager->CobraMomList().TakeAll();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].path.ends_with(Own(TEXT("a.exe"))));
    EXPECT_EQ(targets[0].threatName, THREAT_NAME);
}

TEST_F(CobraTargetTest, LaterFileTimeDecidesAndCreationTimeIsQueued) {
    StartModule();
    KoraScanParameter record{.tFileCreationTime = 100, .tFileModificationTime = 200};
    // Both times are after the install time, but the record suggests no action yet, so nothing is
    // queued.
    EXPECT_THAT(TimesQueuedFor(record, 50), ElementsAre());

    record.result.nSuggestedAction = ActionCode::Quarantine;
    // The later time, 200, is compared and may equal the install time; the entry carries the
    // creation time, 100. With 201 the file is too old.
    EXPECT_THAT(TimesQueuedFor(record, 200), ElementsAre(100));
    EXPECT_THAT(TimesQueuedFor(record, 201), ElementsAre());
    EXPECT_THAT(TimesQueuedFor(record, 0), ElementsAre());
}

TEST_F(CobraTargetTest, DetectionInAProcessIsQueuedAgainWithItsStart) {
    StartModule();
    // The test's own process is surely running, so its start time can be found.
    KoraScanParameter record{.nSubjectProcessId = GetCurrentProcessId(), .tFileCreationTime = 100};
    record.result.nSuggestedAction = ActionCode::Clean;
    EXPECT_THAT(TimesQueuedFor(record, 1), ElementsAre(100));

    record.resource.nType = ResourceType::Process;
    const std::int64_t now = std::time(nullptr);
    EXPECT_THAT(TimesQueuedFor(record, 1),
                ElementsAre(100, testing::AllOf(testing::Gt(now - 3600), testing::Le(now + 1))));

    // No start time can be had for this id, so only the file's entry is left.
    record.nSubjectProcessId = 0x7FFFFFF0;
    EXPECT_THAT(TimesQueuedFor(record, 1), ElementsAre(100));
}

TEST_F(CobraTargetTest, QueueHoldsOneMoreThanItsBoundAndGivesThemByTime) {
    Config().Set(OXEL_CFG_SCMGR_COBRA_QUEUE_SIZE, 2u);
    StartModule();
    // The bound is checked before an item is added: with two queued the third still fits, and the
    // fourth finds three and is refused.
    for (const std::int64_t time : {30, -10, 20}) {
        EXPECT_TRUE(g_pScanManager->PushCobraQueue({time, {}, {}}));
    }
    EXPECT_FALSE(g_pScanManager->PushCobraQueue({}));

    EXPECT_TRUE(Log().Contains("Cobra queue is full, 0x3", 2));
    EXPECT_THAT(TakeTimes(), ElementsAre(-10, 20, 30));
    EXPECT_THAT(TakeTimes(), ElementsAre());
}

}  // namespace
}  // namespace oxel::test
