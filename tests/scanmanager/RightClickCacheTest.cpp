#include <algorithm>
#include <filesystem>

#include "platform/abi/services/TaskManager.h"
#include "scanmanager/rightclick/RClkScanCacheImp.h"
#include "standin/windows/Clock.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/ScanFixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

const WString FILE_A = TEXT("C:\\data\\a.exe");
const WString FILE_B = TEXT("C:\\data\\b.exe");
const WString DATABASE = TEXT("C:\\Program Files\\Quorvane\\OXEL\\backup\\11\\RClkScan.db");

class RightClickCacheTest : public ScanFixture {
protected:
    RightClickCacheTest() { Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 1U); }

    /// The files that a right-click scan gives to the engine.
    std::vector<WString> RightClick(WStringView folder = TEXT("C:\\data")) {
        const auto before = static_cast<std::ptrdiff_t>(Engine().Scans().Size());
        ScanTask task = ScanTask::ManualPath(folder);
        task.request.mode = ManualScanMode{3};
        std::ignore = Scan(task);
        const std::vector<WString> paths = Engine().ScannedPaths();
        return {paths.begin() + before, paths.end()};
    }

    static void SendFileEvent(EventReport report) {
        TaskRecord task;
        task.event.report = &report;
        Status result{};
        EXPECT_EQ(Call(24105, &task, &result), Status{0xE0FF0001});
        EXPECT_EQ(result, Status{0x20FF0000});
    }

    static EventReport Written(const WString& path) {
        return {.eventClass = EventClass{8},
                .path = path.c_str(),
                .accessType = AccessType{4},
                .fileOptionFlags = FileOptionFlag{1}};
    }

    static Status Purge() {
        const TaskRecord task;
        return Call(0x12183, &task);
    }

    /// The event ids of the file observers that the module registers, or takes back, with the event processor.
    auto& Observers(CommandId command) {
        return Script(ID_INTERFACE_EVENT_PROCESSOR).Record<OXEL_DataHandleWrapper>(command, [](const auto& message) {
            return message.DataOrNull(0x10030).UInt32Or(0x2070E);
        });
    }
};

TEST_F(RightClickCacheTest, OnlyFilesScannedWholeAndCleanAreSkippedNextTime) {
    const WString failed = TEXT("C:\\data\\failed");
    const WString stopped = TEXT("C:\\data\\stopped");
    const WString archive = TEXT("C:\\data\\archive");
    const WString unread = TEXT("C:\\data\\unread");
    for (const WString& path : {FILE_A, failed, archive, unread, stopped}) {
        AddFile(path);
    }
    AddFile(TEXT("C:\\other\\infected"), MARKER);
    Engine().Mark("failed", {.callFailure = Status{0xE0FF0001}});
    Engine().Mark("archive", {.members = {{.error = -96, .memberName = TEXT("damaged")}}});
    Engine().Mark("unread", {.error = -96, .status = Status{0x200F0000}});
    Engine().Mark("stopped", {.status = Status{0xA00F0001}});
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(FILE_A, failed, archive, unread, stopped));
    EXPECT_THAT(RightClick(), ElementsAre(failed, archive, unread, stopped));
    EXPECT_EQ(RightClick(TEXT("C:\\other")).size(), 1U);
    EXPECT_EQ(RightClick(TEXT("C:\\other")).size(), 1U);
}

TEST_F(RightClickCacheTest, OtherScansAndRemovableDrivesDoWithoutTheCache) {
    OXEL_NEEDS_STANDIN("a scripted drive");
    std::filesystem::create_directory(TestFolder() / "stick");
    standin::MapDrive(TEXT('E'), TestFolder() / "stick", {.type = DRIVE_REMOVABLE});
    AddFile(FILE_A);
    AddFile(TEXT("E:\\data\\a.exe"));
    StartModule();
    RightClick();
    RightClick(TEXT("E:\\data"));

    EXPECT_EQ(RightClick(TEXT("E:\\data")).size(), 1U);
    EXPECT_EQ(Scan(ScanTask::ManualPath(TEXT("C:\\data"))), Status{0x20FF0000});
    EXPECT_EQ(Engine().ScannedPaths().back(), FILE_A);
}

TEST_F(RightClickCacheTest, ASingleChangedFileIsScannedAgainWhateverItsName) {
    const std::vector<WString> changed{FILE_A, TEXT("C:\\data\\\u00C4.exe"), TEXT("C:\\data\\%SystemDrive%.exe")};
    for (const WString& path : changed) {
        AddFile(path);
    }
    AddFile(FILE_B);
    StartModule();
    RightClick();

    for (const WString& path : changed) {
        SendFileEvent(Written(path));
        EXPECT_THAT(RightClick(), ElementsAre(path));
    }
    SendFileEvent({.eventClass = EventClass{8},
                   .path = TEXT("\\\\?\\C:\\DATA\\A.EXE"),
                   .accessType = AccessType{5},
                   .newPath = FILE_B.c_str()});
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A, FILE_B));
}

TEST_F(RightClickCacheTest, EventsThatChangeNoFileLeaveTheCacheAlone) {
    AddFile(FILE_A);
    StartModule();
    RightClick();

    std::vector reports(4, Written(FILE_A));
    reports[0].flags = EventReportFlag{4};
    reports[1].eventClass = EventClass{7};
    reports[2].fileOptionFlags = {};
    reports[3].accessType = AccessType{1};
    std::ranges::for_each(reports, SendFileEvent);
    EXPECT_THAT(RightClick(), IsEmpty());

    const TaskRecord withoutReport;
    Status result{};
    EXPECT_EQ(Call(24105, &withoutReport, &result), Status{0xE0FF0001});
    EXPECT_EQ(result, Status{0xE0FF0007});
    EXPECT_EQ(Call(24105, &withoutReport), Status{0xE0FF0007});
}

TEST_F(RightClickCacheTest, TheEleventhChangeWakesTheThread) {
    AddFile(FILE_A);
    StartModule();
    RightClick();

    for (int change = 0; change < 10; ++change) {
        SendFileEvent(Written(FILE_B));
    }
    EXPECT_FALSE(Log().Contains("Signal File Change thread."));
    SendFileEvent(Written(FILE_A));
    EXPECT_TRUE(Log().WaitFor("RemoveFromScanCache,[RCLKSCAN] strFilePath: c:\\data\\a.exe"));
}

TEST_F(RightClickCacheTest, AFileThatChangesWhileItIsScannedIsNotRemembered) {
    AddFile(FILE_A);
    AddFile(FILE_B);
    bool first = true;
    Engine().BeforeEachScan([&](const SeenScan&) {
        if (std::exchange(first, false)) {
            for (int change = 0; change < 10; ++change) {
                SendFileEvent(Written(FILE_A));
            }
            SendFileEvent(Written(TEXT("C:\\last")));
            EXPECT_TRUE(Log().WaitFor("RemoveFromScanCache,[RCLKSCAN] strFilePath: c:\\last"));
        }
    });
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(FILE_A, FILE_B));
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, AScanDuringWhichRealtimeIsSwitchedOffLeavesNoRecords) {
    AddFile(FILE_A);
    bool first = true;
    Engine().BeforeEachScan([&](const SeenScan&) {
        if (std::exchange(first, false)) {
            ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, false);
        }
    });
    StartModule();
    RightClick();

    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, true);
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, UpkeepIsRegisteredOnceAndEachPurgeAsksForTheNext) {
    OXEL_NEEDS_STANDIN("the steered clock");
    AddFile(FILE_A);
    StartModule();
    auto& registrations = Observers(24099);
    RightClick();
    RightClick();
    EXPECT_THAT(registrations.All(), ElementsAre(0x10002004));
    EXPECT_THAT(Script(ID_INTERFACE_TASK_MANAGER).Commands(), ElementsAre(34097, 34102));

    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_FALSE(Log().Contains("Remove file from cache."));
    standin::AdvanceClock(3600s);
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_TRUE(Log().Contains("Remove file from cache. File = c:\\data\\a.exe"));

    ASSERT_EQ(AddedTasks().Size(), 3U);
    EXPECT_EQ(AddedTasks().At(2).command, 0x12183U);
    EXPECT_EQ(AddedTasks().At(2).dueTime, -18'000'000'000);
}

TEST_F(RightClickCacheTest, ThePurgeEventAndSwitchingRealtimeOffEmptyTheCache) {
    AddFile(FILE_A);
    StartModule();
    RightClick();

    EXPECT_EQ(SendEvent(0x30028001), Status{0x20FF0000});
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));

    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, false);
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, true);
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, SwitchedOnAtRunTimeThereIsNoCacheAndScansGoOnWithout) {
    Config().Set(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, false);
    AddFile(FILE_A);
    StartModule();
    ChangeSetting(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, true);

    RightClick();
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_EQ(Purge(), Status{0xE0FF0001});
}

TEST_F(RightClickCacheTest, ACacheThatWouldHearOfNoChangeIsNotUsedAndAsksForOnePurge) {
    AddFile(FILE_A);
    StartModule();
    Script(ID_INTERFACE_EVENT_PROCESSOR).Answer(24099, Status{0xE0FF0001});

    RightClick();
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_EQ(AddedTasks().Size(), 1U);
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_EQ(AddedTasks().Size(), 2U);
}

TEST_F(RightClickCacheTest, AnObserverWithoutItsThreadIsTakenBack) {
    OXEL_NEEDS_STANDIN("an injected fault");
    AddFile(FILE_A);
    StartModule();
    auto& registered = Observers(24099);
    auto& unregistered = Observers(24100);
    {
        const standin::ScopedFault noThread("CreateThread", ERROR_NOT_ENOUGH_MEMORY, {.times = 1});
        RightClick();
    }
    EXPECT_THAT(unregistered.All(), ElementsAre(0x10002004));
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] Failed to create ProcessFileChangeThread. error = 0x8", 5));
    SendFileEvent(Written(FILE_A));
    EXPECT_FALSE(Log().Contains("File Modified received."));

    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(RightClick(), IsEmpty());
    EXPECT_THAT(registered.All(), ElementsAre(0x10002004, 0x10002004));
    EXPECT_EQ(unregistered.Size(), 1U);
    EXPECT_EQ(AddedTasks().Size(), 1U);
}

TEST_F(RightClickCacheTest, AStopTakesTheObserverBackAndAfterARestartOnePurgeChainGoesOn) {
    AddFile(FILE_A);
    StartModule();
    auto& registered = Observers(24099);
    auto& unregistered = Observers(24100);
    RightClick();
    EXPECT_EQ(Notify(Notification::Stop), Status{0x60FF0013});
    EXPECT_THAT(unregistered.All(), ElementsAre(0x10002004));

    ASSERT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    SendFileEvent(Written(FILE_A));
    EXPECT_FALSE(Log().Contains("File Modified received."));
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(registered.All(), ElementsAre(0x10002004, 0x10002004));
    EXPECT_EQ(AddedTasks().Size(), 1U);  // The purge asked for before the stop is still to come.
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_EQ(AddedTasks().Size(), 2U);

    // One that comes while the module is stopped ends its chain, and the next run begins another.
    EXPECT_EQ(Notify(Notification::Stop), Status{0x60FF0013});
    EXPECT_EQ(Purge(), Status{0xE0FF0007});
    ASSERT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    RightClick();
    EXPECT_EQ(AddedTasks().Size(), 3U);
    EXPECT_EQ(unregistered.Size(), 2U);
}

TEST_F(RightClickCacheTest, APurgeThatIsNotOursAsksForNoneAndAHostThatSendsNoStopGetsTheObserverBack) {
    AddFile(FILE_A);
    StartModule();
    auto& unregistered = Observers(24100);
    EXPECT_EQ(Purge(), Status{0x20FF0000});  // as one that an earlier load of the module asked for
    EXPECT_EQ(AddedTasks().Size(), 0U);
    RightClick();
    EXPECT_EQ(AddedTasks().Size(), 1U);

    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0x20FF0000});
    EXPECT_EQ(std::ranges::count(unregistered.All(), 0x10002004U), 1);  // beside the module's other events
}

TEST_F(RightClickCacheTest, AStartWithoutItsEventsFailsAndCanBeRepeated) {
    OXEL_NEEDS_STANDIN("an injected fault");
    AddFile(FILE_A);
    LoadModule();
    for (const auto& [skip, name] : {std::pair{0U, "hStopEvent"}, {1U, "hFileChangeEvent"}}) {
        const standin::ScopedFault noEvent("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, {.skip = skip, .times = 1});
        EXPECT_EQ(Notify(Notification::Start), Status{0xE0FF0013});
        EXPECT_TRUE(Log().Contains(
            "[RCLKSCAN] CreateEvent m_RClkScanCacheEvents." + std::string(name) + " failed. error=0x8", 5));
    }

    ASSERT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    RightClick();
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, ADamagedFileIsRebuiltEvenWhenItCannotBeDeletedAtFirst) {
    OXEL_NEEDS_STANDIN("an injected fault");
    MakeFile(DATABASE, std::string(8192, 'x'));
    const standin::ScopedFault held("DeleteFileW", ERROR_SHARING_VIOLATION, {.times = 1});
    AddFile(FILE_A);
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    EXPECT_THAT(RightClick(), IsEmpty());
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] InitDB: ", 5));
}

TEST_F(RightClickCacheTest, RecordsDoNotOutliveTheRunEvenWhenTheFileCannotBeDeleted) {
    OXEL_NEEDS_STANDIN("an injected fault");
    AddFile(FILE_A);
    StartModule();
    RightClick();
    UnloadModule();
    StartModule();
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
    UnloadModule();

    const standin::ScopedFault held("DeleteFileW", ERROR_SHARING_VIOLATION);
    StartModule();
    EXPECT_THAT(RightClick(), ElementsAre(FILE_A));
}

TEST_F(RightClickCacheTest, ARecordIsFreshForItsTimeToLiveAndNeverFromTheFuture) {
    RClkScanCacheImp cache(TEXT("C:\\"));
    ASSERT_EQ(cache.InitDB(), Status{0x20FF0000});
    EXPECT_EQ(RClkScanCacheImp(TEXT("C:\\")).InitDB(), Status{0xE0FF0005});
    EXPECT_EQ(cache.AddToScanCache({FILE_A, 1, 0}), Status{0xE0FF0007});

    for (const auto& [now, fresh] : {std::pair{1000U, true}, {4599U, true}, {4600U, false}, {999U, false}}) {
        bool found = false;
        EXPECT_EQ(cache.AddToScanCache({FILE_A, 1, 1000}), Status{0x20FF0000});
        EXPECT_EQ(cache.IsFileInScanCache(FILE_A, now, found), Status{0x20FF0000});
        EXPECT_EQ(found, fresh) << now;
        EXPECT_EQ(cache.IsFileInScanCache(FILE_A, 1000, found), Status{fresh ? 0x20FF0000 : 0xE0FF000F});
    }
}

TEST_F(RightClickCacheTest, WithoutAFolderThereIsNoCacheAndNothingIsDeleted) {
    const WString stray = TEXT("C:\\Windows\\System32\\RClkScan.db");
    MakeFile(stray, "somebody's");
    for (const WCHAR* folder : {static_cast<const WCHAR*>(nullptr), TEXT("")}) {
        RClkScanCacheImp cache(folder);
        EXPECT_EQ(cache.InitDB(), Status{0xE0FF0005});
        EXPECT_EQ(cache.AddToScanCache({FILE_A, 1, 1000}), Status{0x20FF0000});
        bool found = true;
        EXPECT_EQ(cache.IsFileInScanCache(FILE_A, 1000, found), Status{0xE0FF000F});
    }
    EXPECT_EQ(ContentOf(stray), "somebody's");
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] InitDB: there is no folder for RClkScan.db", 5));
}

TEST_F(RightClickCacheTest, ANameWithALoneSurrogateIsNotTakenForAnother) {
    RClkScanCacheImp cache(TEXT("C:\\"));
    ASSERT_EQ(cache.InitDB(), Status{0x20FF0000});
    EXPECT_EQ(cache.AddToScanCache({WString{0xD800, 0xDC61}, 1, 1000}), Status{0x20FF0000});

    bool found = true;
    EXPECT_EQ(cache.IsFileInScanCache(WString{0xD800, TEXT('a')}, 1000, found), Status{0xE0FF000F});
    EXPECT_FALSE(found);
}

}  // namespace
}  // namespace oxel::test
