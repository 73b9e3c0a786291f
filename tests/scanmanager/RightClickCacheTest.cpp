/*
 * Tests the cache that lets a right-click scan skip files found clean shortly before. Most tests
 * run the module against a scripted engine and compare which files reach it on each scan: a path
 * that is absent was answered from the cache. File events, purges, setting changes, stops and
 * injected failures come between the scans and must make a file appear again, or leave it out. The
 * first scan registers the file observer and asks for the first purge, so the order of scans and
 * events matters. The last three tests use the cache class directly, with times they choose
 * themselves.
 */
#include <algorithm>
#include <filesystem>

#include "platform/abi/services/TaskManager.h"
#include "scanmanager/rightclick/RClkScanCacheImp.h"
#include "standin/portable/Text.h"
#include "standin/windows/Clock.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/ScanFixture.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

class RightClickCacheTest : public ScanFixture {
protected:
    // The cache works only while the real-time setting is on, so it is set before a test starts
    // the module.
    RightClickCacheTest() { Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 1U); }

    /// The files that a right-click scan gives to the engine.
    std::vector<WString> RightClick(WStringView folder) {
        // The engine's list grows over the whole test, so its size before the scan marks where the
        // new paths begin. An empty result means that every file was skipped. The scan's status is
        // dropped, as some tests make files fail on purpose.
        const auto before = static_cast<std::ptrdiff_t>(Engine().Scans().Size());
        ScanTask task = ScanTask::ManualPath(folder);
        task.request.mode = ManualScanMode{3};
        std::ignore = Scan(task);
        const std::vector<WString> paths = Engine().ScannedPaths();
        return {paths.begin() + before, paths.end()};
    }

    std::vector<WString> RightClick() { return RightClick(m_data); }

    /// How the module's log writes the path when it takes the file out of the cache.
    static std::string Removed(const WString& path) {
        return "RemoveFromScanCache,[RCLKSCAN] strFilePath: " + portable::ToUtf8(ToLower(path));
    }

    // The call itself returns 0xE0FF0001 even when the event is accepted; the outcome is in
    // result. The report is taken by value, so the pointer in the task stays valid for the whole
    // call.
    static void SendFileEvent(EventReport report) {
        TaskRecord task;
        task.event.report = &report;
        Status result{};
        EXPECT_EQ(Call(24105, &task, &result), Status{0xE0FF0001});
        EXPECT_EQ(result, Status{0x20FF0000});
    }

    // The report keeps only a pointer into path, so the string must live until the event has been
    // sent.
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

    /// Below the installation's backup folder, which the installer makes.
    const WString m_database = InstalledFolder() + TEXT("backup\\11\\RClkScan.db");
    const WString m_data = Root() + TEXT("data");
    const WString m_fileA = m_data + TEXT("\\a.exe");
    const WString m_fileB = m_data + TEXT("\\b.exe");
};

// Each file but a.exe has one flaw that must keep it out of the cache: a failed call, a damaged
// archive member, a read error under a success status, a stop, or a detection. The expected lists
// follow the order of the AddFile calls.
TEST_F(RightClickCacheTest, OnlyFilesScannedWholeAndCleanAreSkippedNextTime) {
    const WString failed = m_data + TEXT("\\failed");
    const WString stopped = m_data + TEXT("\\stopped");
    const WString archive = m_data + TEXT("\\archive");
    const WString unread = m_data + TEXT("\\unread");
    for (const WString& path : {m_fileA, failed, archive, unread, stopped}) {
        AddFile(path);
    }
    AddFile(Root() + TEXT("other\\infected"), MARKER);
    Engine().Mark("failed", {.callFailure = Status{0xE0FF0001}});
    Engine().Mark("archive", {.members = {{.error = -96, .memberName = TEXT("damaged")}}});
    Engine().Mark("unread", {.error = -96, .status = Status{0x200F0000}});
    Engine().Mark("stopped", {.status = Status{0xA00F0001}});
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(m_fileA, failed, archive, unread, stopped));
    EXPECT_THAT(RightClick(), ElementsAre(failed, archive, unread, stopped));
    // The infected file is in a folder of its own and is scanned both times, since a detection is
    // never remembered as clean.
    EXPECT_EQ(RightClick(Root() + TEXT("other")).size(), 1U);
    EXPECT_EQ(RightClick(Root() + TEXT("other")).size(), 1U);
}

TEST_F(RightClickCacheTest, OtherScansAndRemovableDrivesDoWithoutTheCache) {
    OXEL_NEEDS_STANDIN("a scripted removable drive");
    std::filesystem::create_directory(TestFolder() / "stick");
    standin::MapDrive(TEXT('E'), TestFolder() / "stick", {.type = DRIVE_REMOVABLE});
    AddFile(m_fileA);
    AddFile(TEXT("E:\\data\\a.exe"));
    StartModule();
    RightClick();
    RightClick(TEXT("E:\\data"));

    EXPECT_EQ(RightClick(TEXT("E:\\data")).size(), 1U);
    // The file is in the cache by now, but a manual scan without the right-click mode must still
    // give it to the engine.
    EXPECT_EQ(Scan(ScanTask::ManualPath(m_data)), Status{0x20FF0000});
    EXPECT_EQ(Engine().ScannedPaths().back(), m_fileA);
}

TEST_F(RightClickCacheTest, ASingleChangedFileIsScannedAgainWhateverItsName) {
    // The last two names are traps for the lookup: the capital umlaut needs case folding beyond
    // ASCII, and the text between percent signs is part of the name and must not be expanded.
    const std::vector<WString> changed{m_fileA, m_data + TEXT("\\\u00C4.exe"), m_data + TEXT("\\%SystemDrive%.exe")};
    for (const WString& path : changed) {
        AddFile(path);
    }
    AddFile(m_fileB);
    StartModule();
    RightClick();

    for (const WString& path : changed) {
        // One event is too few to wake the thread, so the next scan has to take up waiting changes
        // itself. Only the changed file is scanned; the others stay cached.
        SendFileEvent(Written(path));
        EXPECT_THAT(RightClick(), ElementsAre(path));
    }
    const WString renamedFrom = TEXT("\\\\?\\") + Root() + TEXT("DATA\\A.EXE");
    SendFileEvent({.eventClass = EventClass{8},
                   .path = renamedFrom.c_str(),
                   .accessType = AccessType{5},
                   .newPath = m_fileB.c_str()});
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA, m_fileB));
}

TEST_F(RightClickCacheTest, EventsThatChangeNoFileLeaveTheCacheAlone) {
    AddFile(m_fileA);
    StartModule();
    RightClick();

    // Each report differs from a valid write in a single field, so each shows that its own field
    // is checked. If one of them were taken for a change, a.exe would be scanned again.
    std::vector reports(4, Written(m_fileA));
    reports[0].flags = EventReportFlag{4};
    reports[1].eventClass = EventClass{7};
    reports[2].fileOptionFlags = {};
    reports[3].accessType = AccessType{1};
    std::ranges::for_each(reports, SendFileEvent);
    EXPECT_THAT(RightClick(), IsEmpty());

    const TaskRecord withoutReport;
    Status result{};
    // With a result to fill, the error is stored there and the call returns its usual 0xE0FF0001;
    // without one, the error becomes the return value.
    EXPECT_EQ(Call(24105, &withoutReport, &result), Status{0xE0FF0001});
    EXPECT_EQ(result, Status{0xE0FF0007});
    EXPECT_EQ(Call(24105, &withoutReport), Status{0xE0FF0007});
}

TEST_F(RightClickCacheTest, TheEleventhChangeWakesTheThread) {
    AddFile(m_fileA);
    StartModule();
    RightClick();

    // Ten changes only wait in the queue; the eleventh signals the thread. It names a.exe, so the
    // log line proves that the change which woke the thread was handled as well.
    for (int change = 0; change < 10; ++change) {
        SendFileEvent(Written(m_fileB));
    }
    EXPECT_FALSE(Log().Contains("Signal File Change thread."));
    SendFileEvent(Written(m_fileA));
    EXPECT_TRUE(Log().WaitFor(Removed(m_fileA)));
}

TEST_F(RightClickCacheTest, AFileThatChangesWhileItIsScannedIsNotRemembered) {
    AddFile(m_fileA);
    AddFile(m_fileB);
    const WString last = Root() + TEXT("last");
    bool first = true;
    // Runs before a.exe is scanned. Ten changes to it and one to another file make eleven, which
    // wakes the thread, and waiting for the last one ensures that those for a.exe are already
    // handled. The removal thus comes before the scan's result, and storing that result would keep
    // a stale record.
    Engine().BeforeEachScan([&](const SeenScan&) {
        if (std::exchange(first, false)) {
            for (int change = 0; change < 10; ++change) {
                SendFileEvent(Written(m_fileA));
            }
            SendFileEvent(Written(last));
            EXPECT_TRUE(Log().WaitFor(Removed(last)));
        }
    });
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(m_fileA, m_fileB));
    // b.exe was cached by the first scan, a.exe only by this one, after which nothing is left to
    // scan.
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, AScanDuringWhichRealtimeIsSwitchedOffLeavesNoRecords) {
    AddFile(m_fileA);
    bool first = true;
    // Switching off empties the cache while a scan is running. Its result arrives afterwards and
    // must not be stored, or it would still count once the setting is on again, though changes in
    // between went unseen.
    Engine().BeforeEachScan([&](const SeenScan&) {
        if (std::exchange(first, false)) {
            ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, false);
        }
    });
    StartModule();
    RightClick();

    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, true);
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, UpkeepIsRegisteredOnceAndEachPurgeAsksForTheNext) {
    OXEL_NEEDS_STANDIN("the steered clock");
    AddFile(m_fileA);
    StartModule();
    auto& registrations = Observers(24099);
    RightClick();
    RightClick();
    EXPECT_THAT(registrations.All(), ElementsAre(0x10002004));
    EXPECT_THAT(Script(ID_INTERFACE_TASK_MANAGER).Commands(), ElementsAre(34097, 34102));

    // No time has passed, so this purge removes nothing, yet it still asks for the next. After
    // 3600 seconds the record has reached its limit and goes.
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_FALSE(Log().Contains("Remove file from cache."));
    standin::AdvanceClock(3600s);
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_TRUE(Log().Contains("Remove file from cache. File = c:\\data\\a.exe"));

    // One task comes from the first scan and one from each purge. By the Windows convention a
    // negative due time is relative and counts units of 100 nanoseconds, so 18,000,000,000 of them
    // are 1800 seconds, or half an hour.
    ASSERT_EQ(AddedTasks().Size(), 3U);
    EXPECT_EQ(AddedTasks().At(2).command, 0x12183U);
    EXPECT_EQ(AddedTasks().At(2).dueTime, -18'000'000'000);
}

TEST_F(RightClickCacheTest, ThePurgeEventAndSwitchingRealtimeOffEmptyTheCache) {
    AddFile(m_fileA);
    StartModule();
    RightClick();

    EXPECT_EQ(SendEvent(0x30028001), Status{0x20FF0000});
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));

    // While the setting is off, the file is scanned and not stored, so the first scan after
    // switching on must see it again; only the one after that is answered from the cache.
    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, false);
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    ChangeSetting(OXEL_CFG_REALTIME_FEATURE_ENABLE, true);
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(RightClick(), IsEmpty());
}

TEST_F(RightClickCacheTest, SwitchedOnAtRunTimeThereIsNoCacheAndScansGoOnWithout) {
    // Whether there is a cache is decided when the module starts. Changing the setting later
    // creates none, so scans go on as before and a purge reports an error.
    Config().Set(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, false);
    AddFile(m_fileA);
    StartModule();
    ChangeSetting(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, true);

    RightClick();
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_EQ(Purge(), Status{0xE0FF0001});
}

TEST_F(RightClickCacheTest, ACacheThatWouldHearOfNoChangeIsNotUsedAndAsksForOnePurge) {
    AddFile(m_fileA);
    StartModule();
    // Without the observer a changed file would go unnoticed, so nothing may be skipped. Two scans
    // still ask for one purge only, and that purge asks for the next.
    Script(ID_INTERFACE_EVENT_PROCESSOR).Answer(24099, Status{0xE0FF0001});

    RightClick();
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_EQ(AddedTasks().Size(), 1U);
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_EQ(AddedTasks().Size(), 2U);
}

TEST_F(RightClickCacheTest, AnObserverWithoutItsThreadIsTakenBack) {
    AddFile(m_fileA);
    StartModule();
    auto& registered = Observers(24099);
    auto& unregistered = Observers(24100);
    {
        // The fault hits one call only and ends with this block, so the second scan can create its
        // thread.
        const standin::ScopedFault noThread("CreateThread", ERROR_NOT_ENOUGH_MEMORY, {.times = 1});
        RightClick();
    }
    EXPECT_THAT(unregistered.All(), ElementsAre(0x10002004));
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] Failed to create ProcessFileChangeThread. error = 0x8", 5));
    // With the observer gone, the event must be ignored, not queued for a thread that does not
    // exist.
    SendFileEvent(Written(m_fileA));
    EXPECT_FALSE(Log().Contains("File Modified received."));

    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(RightClick(), IsEmpty());
    // The second scan registers again, and successfully, so nothing more is taken back. The purge
    // asked for by the first attempt still stands and is not asked for twice.
    EXPECT_THAT(registered.All(), ElementsAre(0x10002004, 0x10002004));
    EXPECT_EQ(unregistered.Size(), 1U);
    EXPECT_EQ(AddedTasks().Size(), 1U);
}

TEST_F(RightClickCacheTest, AStopTakesTheObserverBackAndAfterARestartOnePurgeChainGoesOn) {
    AddFile(m_fileA);
    StartModule();
    auto& registered = Observers(24099);
    auto& unregistered = Observers(24100);
    RightClick();
    EXPECT_EQ(Notify(Notification::Stop), Status{0x60FF0013});
    EXPECT_THAT(unregistered.All(), ElementsAre(0x10002004));

    ASSERT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    // After a restart the observer is not registered until the next right-click scan, so this
    // event is ignored; that scan starts from an empty cache.
    SendFileEvent(Written(m_fileA));
    EXPECT_FALSE(Log().Contains("File Modified received."));
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(registered.All(), ElementsAre(0x10002004, 0x10002004));
    EXPECT_EQ(AddedTasks().Size(), 1U);  // The purge asked for before the stop is still to come.
    EXPECT_EQ(Purge(), Status{0x20FF0000});
    EXPECT_EQ(AddedTasks().Size(), 2U);

    // One that comes while the module is stopped ends its chain, and the next run begins another.
    EXPECT_EQ(Notify(Notification::Stop), Status{0x60FF0013});
    // A purge that arrives during a stop is refused and asks for no other, so the count stays at
    // two. The scan in the next run then has to start a new chain, which makes three.
    EXPECT_EQ(Purge(), Status{0xE0FF0007});
    ASSERT_EQ(Notify(Notification::Start), Status{0x20FF0000});
    RightClick();
    EXPECT_EQ(AddedTasks().Size(), 3U);
    EXPECT_EQ(unregistered.Size(), 2U);
}

TEST_F(RightClickCacheTest, APurgeThatIsNotOursAsksForNoneAndAHostThatSendsNoStopGetsTheObserverBack) {
    AddFile(m_fileA);
    StartModule();
    auto& unregistered = Observers(24100);
    // It succeeds but asks for no successor, since this run has not begun a chain. Otherwise the
    // first scan would add a second chain beside it.
    EXPECT_EQ(Purge(), Status{0x20FF0000});  // as one that an earlier load of the module asked for
    EXPECT_EQ(AddedTasks().Size(), 0U);
    RightClick();
    EXPECT_EQ(AddedTasks().Size(), 1U);

    EXPECT_EQ(Plugin_Interface_PreUninitialize(), Status{0x20FF0000});
    EXPECT_EQ(std::ranges::count(unregistered.All(), 0x10002004U), 1);  // beside the module's other events
}

TEST_F(RightClickCacheTest, AStartWithoutItsEventsFailsAndCanBeRepeated) {
    AddFile(m_fileA);
    LoadModule();
    // Skipping no call makes the first event fail; skipping one lets the first succeed and fails
    // the second. Each failed start must leave things so that the following start can begin
    // afresh.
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
    // The content is no database, so opening it fails, and the first attempt to delete it fails
    // too. The cache must still work within this same run.
    MakeFile(m_database, std::string(8192, 'x'));
    const standin::ScopedFault held("DeleteFileW", ERROR_SHARING_VIOLATION, {.times = 1});
    AddFile(m_fileA);
    StartModule();

    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    EXPECT_THAT(RightClick(), IsEmpty());
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] InitDB: ", 5));
}

TEST_F(RightClickCacheTest, RecordsDoNotOutliveTheRunEvenWhenTheFileCannotBeDeleted) {
    AddFile(m_fileA);
    StartModule();
    RightClick();
    UnloadModule();
    StartModule();
    // The reload alone must forget the record, although the file on disk has not changed since it
    // was scanned.
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
    UnloadModule();

    // Held by one who lets others read and write it but not delete it, as a backup program might.
    const ScopedHandle held(CreateFileW(m_database.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_FALSE(DeleteFileW(m_database.c_str()));
    ASSERT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    StartModule();
    EXPECT_THAT(RightClick(), ElementsAre(m_fileA));
}

TEST_F(RightClickCacheTest, ARecordIsFreshForItsTimeToLiveAndNeverFromTheFuture) {
    RClkScanCacheImp cache(Root().c_str());
    ASSERT_EQ(cache.InitDB(), Status{0x20FF0000});
    // A second cache cannot open the same folder while the first one holds it.
    EXPECT_EQ(RClkScanCacheImp(Root().c_str()).InitDB(), Status{0xE0FF0005});
    EXPECT_EQ(cache.AddToScanCache({m_fileA, 1, 0}), Status{0xE0FF0007});

    // A record lives 3600 seconds. Stored at 1000, it is fresh at 4599, where its age is 3599, and
    // stale at 4600; at 999 it would come from the future, as after the clock was set back. Each
    // round stores it again, also over one that is still there.
    for (const auto& [now, fresh] : {std::pair{1000U, true}, {4599U, true}, {4600U, false}, {999U, false}}) {
        bool found = false;
        EXPECT_EQ(cache.AddToScanCache({m_fileA, 1, 1000}), Status{0x20FF0000});
        EXPECT_EQ(cache.IsFileInScanCache(m_fileA, now, found), Status{0x20FF0000});
        EXPECT_EQ(found, fresh) << now;
        // Looks again at the time of storing, when the record would be fresh. It is missing if the
        // lookup before found it stale, which shows that such a lookup also removes it.
        EXPECT_EQ(cache.IsFileInScanCache(m_fileA, 1000, found), Status{fresh ? 0x20FF0000 : 0xE0FF000F});
    }
}

TEST_F(RightClickCacheTest, WithoutAFolderThereIsNoCacheAndNothingIsDeleted) {
    // Without a folder, a bare file name resolves against the current directory, which for Windows
    // services is System32 by default. A file of the same name there must be neither used nor
    // deleted.
    const WString stray = TEXT("C:\\Windows\\System32\\RClkScan.db");
    MakeFile(stray, "somebody's");
    for (const WCHAR* folder : {static_cast<const WCHAR*>(nullptr), TEXT("")}) {
        RClkScanCacheImp cache(folder);
        EXPECT_EQ(cache.InitDB(), Status{0xE0FF0005});
        // Storing succeeds without effect, so a scan need not care that there is no cache; the
        // lookup below finds no record.
        EXPECT_EQ(cache.AddToScanCache({m_fileA, 1, 1000}), Status{0x20FF0000});
        bool found = true;
        EXPECT_EQ(cache.IsFileInScanCache(m_fileA, 1000, found), Status{0xE0FF000F});
    }
    EXPECT_EQ(ContentOf(stray), "somebody's");
    EXPECT_TRUE(Log().Contains("[RCLKSCAN] InitDB: there is no folder for RClkScan.db", 5));
    std::filesystem::remove(HostPathOf(stray));  // On Windows the system folder outlives the test.
}

TEST_F(RightClickCacheTest, ANameWithALoneSurrogateIsNotTakenForAnother) {
    RClkScanCacheImp cache(Root().c_str());
    ASSERT_EQ(cache.InitDB(), Status{0x20FF0000});
    // 0xD800 with 0xDC61 is a valid pair and means U+10061. In the name looked up below, 0xD800
    // stands before a plain a, which is 0x61. A conversion that merges the low ten bits of the
    // next unit without checking it gets U+10061 there too, and one file would pass for the other.
    EXPECT_EQ(cache.AddToScanCache({WString{0xD800, 0xDC61}, 1, 1000}), Status{0x20FF0000});

    bool found = true;
    EXPECT_EQ(cache.IsFileInScanCache(WString{0xD800, TEXT('a')}, 1000, found), Status{0xE0FF000F});
    EXPECT_FALSE(found);
}

}  // namespace
}  // namespace oxel::test
