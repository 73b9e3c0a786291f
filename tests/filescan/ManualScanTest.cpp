// A manual scan of folders and files on one thread: which files reach the engine, how, and how the scan ends.
#include <chrono>

#include "platform/abi/services/ConfigKeys.h"
#include "standin/kit/Installation.h"
#include "standin/windows/Drives.h"
#include "support/PathListMessage.h"
#include "support/ScanFixture.h"
#include "support/ScriptedCpuLoad.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The status of a scan that ended early, whether by a stop command or by a break from the engine.
constexpr Status STOPPED{0x20180015};

class ManualFileScan : public ScanFixture {
protected:
    const WString m_folder = Own(TEXT("data"));

    void AddFiles(std::initializer_list<WStringView> names) {
        for (const WStringView name : names) {
            AddFile(m_folder + TEXT('\\') + WString(name));
        }
    }

    /// The scanned paths, those in `m_folder` from there on.
    std::vector<WString> Scanned() {
        std::vector<WString> paths = Engine().ScannedPaths();
        for (WString& path : paths) {
            // The extra 1 takes the separator as well, so data\sub\b.txt becomes sub\b.txt. For a
            // path elsewhere the count is 0 and it stays whole.
            path.erase(0, path.starts_with(m_folder) ? m_folder.size() + 1 : 0);
        }
        return paths;
    }

    static WString Upper(WString path) {
        std::ranges::transform(path, path.begin(), UpperCase);
        return path;
    }

    // The two numbers identify the caller. When the scan impersonates, the engine sees them as
    // Requester{22, 11}, with the second field's value first.
    static ScanTask FromCaller(WStringView path) {
        ScanTask task = ScanTask::ManualPath(path);
        task.task.message.PutUInt32(0x20A60, 11);
        task.task.message.PutUInt32(0x20AF8, 22);
        return task;
    }
};

TEST_F(ManualFileScan, EveryFileIsScannedInOneContextAndCounted) {
    AddFiles({TEXT("a.txt"), TEXT("sub\\b.txt")});
    AddFile(Own(TEXT("data\\c.exe")), MARKER);
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), OXEL_SUCCESS);

    // The order is that in which the files were added, not an alphabetical one.
    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a.txt"), TEXT("sub\\b.txt"), TEXT("c.exe")));
    // Three files share one engine context, so it is not made anew for each.
    EXPECT_EQ(Engine().ContextOptions().Size(), 1u);
    const KoraScanFileRequest request = Engine().Scans().At(0).request;
    EXPECT_EQ(request.lfaMode.Bits(), 16u);
    EXPECT_EQ(request.flags.Bits(), 2u);
    EXPECT_NE(request.buffer, nullptr);
    // Only c.exe holds the marker, so the two other files must not lead to an action.
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(ActionManager().Actions().At(0).path, Own(TEXT("data\\c.exe")));
    EXPECT_EQ(LastProgress().countedFiles, 3u);
    EXPECT_EQ(LastProgress().addedCount, 1u);
}

TEST_F(ManualFileScan, ItemSaysHowFarTheWalkGoes) {
    AddFiles({TEXT("a.txt"), TEXT("b.exe"), TEXT("sub\\c.exe")});
    StartModule();
    ScanTask task = ScanTask::ManualPath(Own(TEXT("data\\a.txt")));
    // Added with the bare type, this item stays in the folder itself, unlike those made by
    // AddPath, which descend into subfolders.
    task.Add(ScanType::File, m_folder);
    // The path lacks its final backslash and the pattern is in capitals; neither may keep b.exe
    // and c.exe from being found.
    SetFieldText(task.AddPath(WStringView(Root()).substr(0, Root().size() - 1)).file.wszWildCard, TEXT("*.EXE"));
    // Filling the whole array leaves no room for a terminator, so the length check runs to its
    // limit of 0x104. The pattern is then dropped and the walk goes on without one.
    std::ranges::fill(task.AddPath(Own(TEXT("data\\sub"))).file.wszWildCard, TEXT('x'));

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a.txt"),                      // the file
                                       TEXT("a.txt"), TEXT("b.exe"),       // no subfolders
                                       TEXT("b.exe"), TEXT("sub\\c.exe"),  // the pattern
                                       TEXT("sub\\c.exe")));               // a pattern without an end is ignored
    EXPECT_FALSE(task.Item(2).flags.Has(ScanItemFlag::NetworkDrive));
    // The first item has one file and the second has two, which makes the 3 lines for an empty
    // pattern. The unterminated pattern is reported once, for the single file of the last item.
    EXPECT_EQ(Log().Count("wcsnlen(wszWildCard, 0x104) return 0 which should stay in range(0, 0x104)", 3), 3u)
        << "once for each file of the items without a pattern";
    EXPECT_EQ(Log().Count("wcsnlen(wszWildCard, 0x104) return 0x104 which should stay in range(0, 0x104)", 3), 1u);
}

TEST_F(ManualFileScan, ExclusionsHoldForTheWalkAndForWholeItems) {
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({Own(TEXT("data\\skip"))}));
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, PathListMessage({Own(TEXT("data\\skip.txt"))}));
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST, TEXT("log"));
    // The first three are excluded by folder, by file and by extension, the last regardless of
    // case. The other two only look alike: skipper merely begins like the excluded folder, and
    // old.log is a folder, whose name does not count as a file's extension.
    AddFiles({TEXT("skip\\a.txt"), TEXT("skip.txt"), TEXT("a.LOG"), TEXT("skipper\\a.txt"), TEXT("old.log\\b.txt")});
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);
    for (const WString& item : {Own(TEXT("data\\skip\\a.txt")), Own(TEXT("data\\a.LOG")), Own(TEXT("data\\old.log"))}) {
        task.AddPath(item);
    }

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("skipper\\a.txt"), TEXT("old.log\\b.txt"), TEXT("old.log\\b.txt")));
    // One request is for the data folder and one for old.log. The first two added items are
    // excluded as a whole, before a walk is asked for.
    EXPECT_EQ(Enumeration().Requests().Size(), 2u) << "An excluded item is not walked.";
}

TEST_F(ManualFileScan, NetworkPathIsMatchedInTheFormThatUsersWrite) {
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("\\\\server\\share\\skip")}));
    StartModule();

    // There is nothing at this path, so success is possible only if the exclusion is applied
    // before the path is opened.
    EXPECT_EQ(Scan(ScanTask::ManualPath(TEXT("\\\\server\\share\\skip\\a.txt"))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::ManualPath(TEXT("\\\\server\\share\\other\\a.txt"))), Status{0xE0FF0007})
        << "Not excluded, and there is no such server.";
}

TEST_F(ManualFileScan, LargeFilesNeedTheirFlag) {
    // The limit is 1 MB, and a file of exactly that size is already too large: 1048575 bytes pass
    // and 1048576 do not.
    Config().Set(OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, 1u);
    MakeFile(Own(TEXT("data\\below")), "");
    Enumeration().AddFile({Own(TEXT("data\\below")), (1 << 20) - 1});
    Enumeration().AddFile({Own(TEXT("data\\at")), 1 << 20});
    // The low 32 bits of this size are all zero, so a size cut to 32 bits would make the file look
    // empty and let it through.
    Enumeration().AddFile({Own(TEXT("data\\huge")), std::uint64_t{1} << 32});
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    // The second scan carries the flag and takes all three files, so "below" appears twice in the
    // result and the others once.
    task.request.uiScanFlags = ScanFlags::FromBits(0x800000);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("below"), TEXT("below"), TEXT("at"), TEXT("huge")));
}

TEST_F(ManualFileScan, OfflinePlaceholderIsNotReadAndMarksTheItem) {
    Config().Set(OXEL_CFG_SCMGR_SCAN_OFFLINE_FILE, false);
    AddFile(Own(TEXT("data\\cloud.doc")), MARKER, 0x401000);
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), IsEmpty());
    // The scan as a whole succeeds; the file that was passed over shows only in the status of its
    // item.
    EXPECT_EQ(task.Item().status, Status{0x60180008});
}

TEST_F(ManualFileScan, FileInTheCommonCacheIsCountedButNotScanned) {
    // `known` is captured by value because the script keeps the lambda beyond this statement. Any
    // path but that one gets OXEL_SUCCESS, and the file goes on to the engine.
    Script(ID_INTERFACE_COMMON_SCAN_CACHE).On(0x23500001, [known = Own(TEXT("data\\known"))](void* path, void*) {
        return WStringView(static_cast<WCHAR*>(path)) == known ? Status{0x20350001} : OXEL_SUCCESS;
    });
    AddFiles({TEXT("known"), TEXT("new")});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("new")));
    EXPECT_EQ(LastProgress().countedFiles, 2u);
}

TEST_F(ManualFileScan, QuickScanScansEachFileAndStreamOnceWhoeverNamesIt) {
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({Own(TEXT("skip"))}));
    MakeFile(Own(TEXT("data\\a.exe")), "clean");
    Enumeration().AddFile({.path = Own(TEXT("data\\a.exe")), .streams = {TEXT("hidden")}});
    AddFile(Own(TEXT("run\\b.exe")));
    AddFile(Own(TEXT("skip\\c.exe")));
    // The first entry names a.exe in capitals, so it is recognised as a repeat only if case is
    // ignored. The last lies in the excluded folder and must be left out even though an autorun
    // entry names it.
    for (const WString& entry : {Upper(Own(TEXT("data\\a.exe"))), Own(TEXT("run\\b.exe")), Own(TEXT("skip\\c.exe"))}) {
        Enumeration().AddAutorun(entry);
    }
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);
    task.request.mode = ManualScanMode::Quick;
    task.request.uiScanFlags = ScanFlags::FromBits(0x2000);
    task.request.userToken = 77;
    // Three items now overlap. The file a.exe is reached through its folder, its autorun entry and
    // the walk of the root, and b.exe through the last two.
    task.AddPath(Root()).file.options = FileScanOption::Autorun;
    task.AddPath(Root());

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a.exe"), TEXT("a.exe:hidden"), Own(TEXT("run\\b.exe"))));
    // The second scan is that of the hidden stream, which is a job of its own in the engine.
    EXPECT_EQ(Engine().Scans().At(1).jobType, JobType{2});
    EXPECT_EQ(Enumeration().Requests().At(1)["UserToken"], 77);
}

TEST_F(ManualFileScan, NetworkDriveIsWalkedAsTheCallerAndAppVDriveAsTheOfficeService) {
    OXEL_NEEDS_STANDIN("a scripted network drive and a scripted drive for App-V");
    Config().Set(OXEL_CFG_SCMGR_FLAG_281000A, true);
    standin::MapDrive('N', TestFolder() / "n", {.type = DRIVE_REMOTE});
    standin::MapDrive('Q', TestFolder() / "q");
    standin::SetInstallation({.appVDrive = 'Q', .officeService = {{33, 44}}});
    AddFile(TEXT("N:\\share\\a"));
    AddFile(TEXT("Q:\\office\\marked"));
    StartModule();
    // The caller is {22, 11} and the office service {33, 44}. With different numbers the checks
    // below can tell which of them the engine was working for on each drive.
    ScanTask task = FromCaller(TEXT("N:\\share"));
    task.AddPath(TEXT("Q:\\office"));

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().At(0).as, (standin::Requester{22, 11}));
    EXPECT_EQ(Engine().Scans().At(1).as, (standin::Requester{33, 44}));
    EXPECT_TRUE(task.Item(0).flags.Has(ScanItemFlag::NetworkDrive));
    // The two walks differ in this field as well: it is off for the network drive and on for the
    // App-V drive.
    EXPECT_EQ(Enumeration().Requests().At(0)["FlagUseLfaIrpApi"], false);
    EXPECT_EQ(Enumeration().Requests().At(1)["FlagUseLfaIrpApi"], true);
    EXPECT_TRUE(ActionManager().Actions().At(0).record.flag.Has(RecordFlag::Impersonated));
}

TEST_F(ManualFileScan, OnlyAnEncryptedFileIsReadAsTheCaller) {
    Config().Set(OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE, 2u);
    AddFile(Own(TEXT("data\\secret")), "clean", FILE_ATTRIBUTE_ENCRYPTED);
    AddFile(Own(TEXT("data\\plain")));
    StartModule();
    ScanTask task = FromCaller(m_folder);
    // The unencrypted file is scanned in mode 1 here, whereas the mode is 16 in the first test of
    // this fixture, whose task does not put this field.
    task.task.message.PutUInt32(0x209C9, 1);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    const SeenScan secret = Engine().Scans().At(0);
    EXPECT_EQ(secret.as, (standin::Requester{22, 11}));
    // The configured type 2 becomes the mode for the encrypted file, and its flags gain the bit of
    // value 4 on top of the usual 2.
    EXPECT_EQ(secret.request.lfaMode.Bits(), 2u);
    EXPECT_EQ(secret.request.flags.Bits(), 6u);
    // The impersonation must end with the encrypted file. If it lasted longer, the plain file
    // would be read as the caller too.
    EXPECT_EQ(Engine().Scans().At(1).as, std::nullopt);
    EXPECT_EQ(Engine().Scans().At(1).request.lfaMode.Bits(), 1u);
}

TEST_F(ManualFileScan, EncryptedFileDoesNotEndTheImpersonationOfANetworkWalk) {
    OXEL_NEEDS_STANDIN("a scripted network drive");
    standin::MapDrive('N', TestFolder() / "n", {.type = DRIVE_REMOTE});
    AddFile(TEXT("N:\\share\\secret"), "clean", FILE_ATTRIBUTE_ENCRYPTED);
    AddFile(TEXT("N:\\share\\plain"));
    StartModule();

    EXPECT_EQ(Scan(FromCaller(TEXT("N:\\share"))), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().At(0).as, (standin::Requester{22, 11}));
    // The encrypted file comes first. If finishing it dropped the identity that the walk itself
    // relies on, this second file would be read without one.
    EXPECT_EQ(Engine().Scans().At(1).as, (standin::Requester{22, 11}));
}

TEST_F(ManualFileScan, ScanThatCouldNotRunIsNoSuccess) {
    AddFiles({TEXT("a.txt")});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(Own(TEXT("missing")))), Status{0xE0FF0007});

    // The interfaces are removed one after the other and stay away. In the last scan both are
    // missing and the engine's status is returned, so the engine is checked before the
    // enumeration.
    Organizer()->Remove(ID_INTERFACE_ENUM);
    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), Status{0xE0FF000F});

    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), Status{0xE0FF0010});
    EXPECT_TRUE(Log().Contains("Kora Interface is not ready.", 5));
}

TEST_F(ManualFileScan, WalkGoesOnPastAFailedFileAndEndsWithTheLastStatus) {
    Engine().Mark("broken", {.callFailure = Status{0xE00F0008}});
    // The good file between the two broken ones shows that the walk goes on after a failure. As
    // broken2 comes last, the success of a.txt does not hide the failure.
    AddFiles({TEXT("broken1"), TEXT("a.txt"), TEXT("broken2")});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), Status{0xE00F0008});

    EXPECT_EQ(Scanned().size(), 3u);
}

TEST_F(ManualFileScan, FileThatTheEngineCannotOpenIsDeferredByItsPath) {
    Config().Set(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, true);
    Engine().Mark("locked", {.error = KORA_ERR_ACCESS});
    AddFiles({TEXT("a.txt")});
    AddFile(Own(TEXT("data\\b.exe")), "locked");
    // The path and the number are copied out while the command runs, so the comparison below does
    // not depend on the task record still being there.
    auto& deferred = Script(ID_INTERFACE_REALTIME_FLOW).Record<TaskRecord>(24133, [](const TaskRecord& task) {
        return std::pair{WString(task.message.WStringOrEmpty(0x20BBE)), task.message.Int32Or(0x190001)};
    });
    StartModule();

    // The status is not the subject here; what counts is that the file is handed on for a later
    // scan.
    std::ignore = Scan(ScanTask::ManualPath(m_folder));

    EXPECT_THAT(deferred.All(), ElementsAre(std::pair{WString(Own(TEXT("data\\b.exe"))), 1}));
    EXPECT_FALSE(Log().Contains("(NULL)"));
}

TEST_F(ManualFileScan, StopReachesTheEngineAndEndsTheWalk) {
    AddFiles({TEXT("a"), TEXT("b"), TEXT("c")});
    // The stop is sent from within the scan of the first file. That file has already reached the
    // engine and is recorded, while b and c must not follow.
    Engine().BeforeEachScan([](const SeenScan&) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), STOPPED);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a")));
    // The engine is told to stop exactly once.
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_STOP_SCAN), 1u);
}

TEST_F(ManualFileScan, EngineBreakStopsTheScanEvenInItsLastStream) {
    Engine().Mark(":hidden", {.status = Status{0xA00F0001}});
    MakeFile(Own(TEXT("data\\a")), "clean");
    // The break comes in the first of two streams, so the scan has to end there and `more` is not
    // scanned.
    Enumeration().AddFile({.path = Own(TEXT("data\\a")), .streams = {TEXT("hidden"), TEXT("more")}});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(m_folder)), STOPPED);

    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a"), TEXT("a:hidden")));
}

TEST_F(ManualFileScan, PauseHoldsTheNextFileUntilTheScanIsResumed) {
    AddFiles({TEXT("a"), TEXT("b")});
    // Atomic because the hook runs on the scan's thread while the test's thread clears the flag.
    std::atomic<bool> paused = false;
    Engine().BeforeEachScan([&](const SeenScan& scan) {
        // If b reached the engine before the test resumes the scan, the flag would still be set
        // and this would fail.
        EXPECT_FALSE(paused);
        if (scan.path.ends_with(TEXT('a'))) {
            EXPECT_EQ(PauseScan(), OXEL_SUCCESS);
            paused = true;
        }
    });
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);
    BackgroundScan scan(task);

    // Waits until progress has been reported for a, so the pause is in place before the scan is
    // resumed.
    ASSERT_TRUE(WaitForProgress(Own(TEXT("data\\a"))));
    // Cleared before the resume: the other way round, b could start at once and find the flag
    // still set.
    paused = false;
    EXPECT_EQ(ResumeScan(), OXEL_SUCCESS);

    EXPECT_EQ(scan.Result(), OXEL_SUCCESS);
    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a"), TEXT("b")));
}

TEST_F(ManualFileScan, TheWalkSleepsAfterEachFileWhileThisProcessIsBusy) {
    using Clock = std::chrono::steady_clock;
    // In automatic mode a task of medium priority is slowed, by 20 ms after each object, until three samples in a row
    // (one a second) find this process using less than half of the machine, and again from the first that finds it
    // busy. Each sample logs before it acts; the next one's line shows that it has acted.
    ScriptedCpuLoad load(0, 10);
    Config().Set(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 100u);
    AddFiles({TEXT("a"), TEXT("b"), TEXT("c"), TEXT("d")});
    std::vector<Clock::time_point> seen;
    Engine().BeforeEachScan([&](const SeenScan& scan) {
        if (scan.path.ends_with(TEXT('a'))) {
            // Holds the first file until the load of 10 percent has been sampled long enough for
            // the slowing to be lifted.
            EXPECT_TRUE(Log().WaitFor("[SmartSleep] Slow 0x3 second(s), speed up"));
        } else if (scan.path.ends_with(TEXT('b'))) {
            // At 60 percent (0x3c) the process is over the threshold of 50 (0x32), so the slowing
            // has to return while b is held here.
            load.Change(0, 60);
            EXPECT_TRUE(Log().WaitFor("[SmartSleep] CPU usage= 0x3c >= 0x32 threshold", 2));
        }
        // The time is taken after the waits above, so they do not stretch the gap that is measured
        // at the end.
        seen.push_back(Clock::now());
    });
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);
    task.request.priorityLevel = 3;

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_THAT(Scanned(), ElementsAre(TEXT("a"), TEXT("b"), TEXT("c"), TEXT("d")));
    ASSERT_EQ(seen.size(), 4U);
    // The gap from c to d is the one to measure, since the hook waits for neither file and the
    // slowing is back in force by then.
    EXPECT_GE(seen[3] - seen[2], std::chrono::milliseconds(15));  // 20 ms, less the system's tick
}

}  // namespace
}  // namespace oxel::test
