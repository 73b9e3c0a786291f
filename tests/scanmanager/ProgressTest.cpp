// How progress is planned, counted and delivered.
#include <gmock/gmock.h>

#include <future>
#include <memory>

#include "platform/abi/services/ReportSink.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/progress/ProgressPlan.h"
#include "scanmanager/progress/ThreadProgressReport.h"
#include "support/ModuleFixture.h"
#include "support/TestFiles.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// Calls the planner and the progress counter directly, without a scan. The checkpoint lets a test
// hold up the report thread's delivery for as long as it needs a backlog.
class Progress : public ModuleFixture {
protected:
    // The event is a copy, so setting its task leaves the caller's event as it was. The result
    // keeps its default values if the callback is not run.
    ScanProgress Record(ScanProgressEvent event) {
        ScanProgress result;
        event.task = &m_task;
        m_progress.Record(event, [&](const ScanProgress& values) { result = values; });
        return result;
    }

    // Planning writes an upper bound into the task's items and also sets the count step in
    // m_progress, which a later Record shows.
    std::vector<std::uint16_t> Plan(ScanTask& task) {
        CalculateScanProgress(task.Bind(), m_progress);
        std::vector<std::uint16_t> bounds;
        for (const ScanData& item : task.request.Items()) {
            bounds.push_back(item.progressUpperBound);
        }
        return bounds;
    }

    /// Makes a report thread that is stuck in its first report.
    std::unique_ptr<ThreadProgressReport> StuckThread() {
        // The report thread is held inside this handler until the test opens the checkpoint.
        Script(ID_INTERFACE_REPORT).On(CMD_REPORT_MESSAGE, [this](void*, void*) {
            m_sink.Pass();
            return OXEL_ERR_FAIL;
        });
        Status status{};
        auto thread = std::make_unique<ThreadProgressReport>(status, Organizer());
        thread->QueueReport("first", {}, nullptr);
        // Waits until the thread is really inside the handler. Otherwise "first" might still be in
        // the queue, and the backlog a test builds would be one longer or shorter than it assumes.
        EXPECT_TRUE(m_sink.WaitForArrival());
        return thread;
    }

    std::vector<std::uint16_t> Delivered(std::string_view trackingId) const {
        std::vector<std::uint16_t> values;
        for (const ScanProgress& report : ProgressReports(trackingId)) {
            values.push_back(report.progress);
        }
        return values;
    }

    TaskRecord m_task;
    ManualScanProgress m_progress;
    Checkpoint m_sink;
};

TEST_F(Progress, ThePlanSharesTheWholeOutByWeight) {
    ScanTask full = ScanTask::ManualPath(TEXT("C:\\"));
    full.AddPath(TEXT("C:\\missing"));
    full.Add(ScanType::Boot);
    // Bounds are running totals. The second path lies on a volume already counted and adds
    // nothing, and the boot item adds 105 to 9870.
    EXPECT_THAT(Plan(full), ElementsAre(9870, 9870, 9975));
    EXPECT_EQ(full.Item(0).file.locatorKind, LocatorKind{0});
    EXPECT_EQ(full.Item(1).file.locatorKind, LocatorKind{3});
    EXPECT_EQ(Log().Count("DiskFreeSpace: avail: "), 1u) << "Both lie on one volume.";
    EXPECT_GE(Record({}).countStep, 1u);

    ScanTask quick = ScanTask::Manual(ScanType::Process);
    quick.request.mode = ManualScanMode{2};
    quick.Add(ScanType::File).file.options = FileScanOption{0x4};
    quick.Add(ScanType::Viper);
    quick.Add(ScanType::File);
    // The weights are 2, 8, 0 and 8, or 18 in total. One share is 10000 / 18 = 555 in whole
    // numbers, so the last bound is 9990 and not 10000.
    EXPECT_THAT(Plan(quick), ElementsAre(2 * 555, 10 * 555, 10 * 555, 18 * 555));

    // With a total weight of zero the bound is 0, but the count step must still be 1.
    ScanTask weightless = ScanTask::Manual(ScanType::AmsiBuffer);
    EXPECT_THAT(Plan(weightless), ElementsAre(0));
    EXPECT_EQ(Record({}).countStep, 1u);
}

TEST_F(Progress, AFileItemCountsTheUsedSpaceOfItsVolume) {
    ScanTask file = ScanTask::ManualPath(MakeFile(Root() + TEXT("one.txt"), "text"));
    Plan(file);
    EXPECT_EQ(file.Item(0).file.locatorKind, LocatorKind{1});
    EXPECT_EQ(Log().Count("DiskFreeSpace: avail: "), 1u);
    EXPECT_EQ(Log().Count("GetDiskFreeSpaceEx() failed"), 0u);
}

TEST_F(Progress, ANoticeWhileNobodyCanSendItIsCountedButNotPromised) {
    ScanControl control;
    control.progress = std::make_shared<ManualScanProgress>();
    SetFieldText(m_task.trackingId, TRACKING_ID);
    const ScanProgressEvent notice{.uProgressIncrement = 1,
                                   .uProgressUpperBound = 100,
                                   .task = &m_task,
                                   .uiScanState = ScanState::File,
                                   .countedFlag = 1};

    EXPECT_FALSE(ScanManager::ReportScanProgress(control, notice)) << "Before the module is loaded.";
    LoadModule();
    EXPECT_FALSE(ScanManager::ReportScanProgress(control, notice)) << "Before it is started.";

    // Both refused notices were counted, though false told the caller that no report would follow.
    EXPECT_EQ(control.progress->CountedFiles(), 2u);
}

TEST_F(Progress, NeverPassesItsBound) {
    EXPECT_EQ(Record({.uProgressIncrement = 50}).progress, 0);
    // The first increment met a bound of 0 and was cut off, not saved up. Otherwise this one would
    // reach 80 and not 50.
    EXPECT_EQ(Record({.uProgressIncrement = 50, .uProgressUpperBound = 80}).progress, 50);
    // No bound is given here, so the 80 from before still holds and cuts 50 + 50 down to 80.
    const ScanProgress capped = Record({.uProgressIncrement = 50});
    EXPECT_EQ(capped.progress, 80);
    EXPECT_EQ(capped.previousProgress, 50);
}

TEST_F(Progress, FilesMoveItOncePerCountStep) {
    m_progress.SetCountStep(10);
    ScanProgressEvent file{.currentObject = TEXT("\\\\?\\UNC\\server\\a"),
                           .uProgressIncrement = 1,
                           .uProgressUpperBound = 9999,
                           .uiScanState = ScanState{0x5000F01},
                           .countedFlag = 1};
    ScanProgress progress;
    for (int count = 0; count < 21; ++count) {
        progress = Record(file);
    }
    // With a step of 10, 21 files give 3 and not 2, so a group of ten moves the progress when it
    // starts, not when it is full.
    EXPECT_EQ(progress.progress, 3);
    EXPECT_EQ(progress.currentObject, TEXT("UNC\\server\\a"));

    // Under the rescan command a file is left out of countedFiles, since its first scan has
    // counted it. With itemFlag set it is counted after all.
    m_task.command = 124097;
    EXPECT_EQ(Record(file).countedFiles, 21u);
    file.itemFlag = 1;
    EXPECT_EQ(Record(file).countedFiles, 22u);

    for (const std::uint32_t state : {0x2000B01, 0x6000C00, 0xB005401, 0xB005601, 0x8002900, 0x4000F00}) {
        progress = Record({.uiScanState = ScanState{state}});
    }
    // The 23 are the 21 files of the loop and the two recorded under the rescan command. Of the
    // six states above, one adds to the scanned count and four add to the object count.
    EXPECT_EQ(progress.scannedCount, 23u + 1u);
    EXPECT_EQ(progress.objectCount, 23u + 4u);
}

TEST_F(Progress, AFinalReportReplacesOnlyItsOwnScansBacklog) {
    const auto thread = StuckThread();
    for (const std::uint16_t value : std::array<std::uint16_t, 3>{1, 2, 3}) {
        thread->QueueReport("ending", {.progress = value}, nullptr);
        thread->QueueReport("other", {.progress = value}, nullptr);
    }
    const Event delivered(Event::Kind::AutoReset);
    thread->QueueReport("ending", {.progress = 10000}, &delivered);
    // Queueing returns before delivery: the thread is still stuck, so the event cannot have been
    // set yet.
    EXPECT_FALSE(delivered.Wait(0));

    m_sink.Open();
    ASSERT_TRUE(delivered.Wait());
    EXPECT_THAT(Delivered("ending"), ElementsAre(10000));
    // These were queued ahead of the final report, so they have gone out by the time its event is
    // set.
    EXPECT_THAT(Delivered("other"), ElementsAre(1, 2, 3));
}

TEST_F(Progress, AFullPoolHoldsTheScanBackAndLosesNothing) {
    const auto thread = StuckThread();
    // Together with "first", which the thread is still delivering, these 1999 reports make 2000
    // and fill the pool.
    for (int count = 1; count < 2000; ++count) {
        thread->QueueReport("busy", {}, nullptr);
    }
    const Event delivered(Event::Kind::AutoReset);
    // The call is expected to block, so it needs a thread of its own. The test thread has to stay
    // free to open the checkpoint.
    auto oneMore = std::async(std::launch::async, [&] { thread->QueueReport("late", {}, &delivered); });
    EXPECT_EQ(oneMore.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

    // Must come before get(): until the stuck report is let go no place becomes free, and both
    // threads would wait forever.
    m_sink.Open();
    oneMore.get();
    ASSERT_TRUE(delivered.Wait());
    EXPECT_EQ(Delivered("busy").size(), 1999u);
}

}  // namespace
}  // namespace oxel::test
