/*
 * Runs full manual scans against a scripted change journal and checks which files each one hands
 * to the engine. A typical test starts the module, lets the first whole-drive scan establish a
 * position, appends records through Change and compares the paths of the next scan. Files that
 * were infected, unreadable or not reached must come back until a scan settles them. Other tests
 * cover how long a position lasts: over restarts by way of the registry, up to an idle or absolute
 * time-out, and while scans overlap. The order of changes, scans and restarts decides each
 * outcome.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/journal/JournalControl.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "standin/windows/ScriptedJournal.h"
#include "support/HeldTimeOfDay.h"
#include "support/JournalDrive.h"
#include "support/PathListMessage.h"
#include "support/ScanFixture.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/system/RegKey.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using standin::ScopedFault;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Paths = std::vector<WString>;

// Lets a second manual scan run beside one that uses the default TRACKING_ID.
constexpr std::string_view OTHER_TRACKING_ID = "99999999-2222-3333-4444-555555555555";

/// The files lie on drive D where there is a stand-in. On Windows they lie in the test's folder on its own drive, and
/// the first run, which would walk the whole drive, looks only at that folder.
class JournalScan : public ScanFixture {
protected:
    void SetUp() override {
        m_drive.emplace('D', DriveFolder(), m_journal);
        ROOT = WString{m_drive->Letter(), TEXT(':'), TEXT('\\')};
        const WString& folder = m_drive->Root();
        A = folder + TEXT("a.txt");
        B = folder + TEXT("sub\\b.txt");
        C = folder + TEXT("sub\\c.txt");
        ALL = {A, B, C};
        if (!HasStandin()) {
            Config().Set(OXEL_CFG_SCMGR_QA_JOURNAL_TEST_PATH, folder);
        }
        for (const WString& path : ALL) {
            AddFile(path);
        }
        // A test picks the engine's answer for a file by writing one of these words as its
        // content.
        Engine().Mark("unreadable", {.status = OXEL_KORA_ACCESS_ERR});
        Engine().Mark("breaks", {.status = OXEL_KORA_BREAK_ERR});
        // The hook looks up m_duringScan at each call, so a test can replace the function after
        // SetUp and even between two scans.
        Engine().BeforeEachScan([this](const SeenScan& scan) { m_duringScan(scan); });
    }

    std::filesystem::path DriveFolder() const {
        std::filesystem::create_directories(TestFolder() / "d");
        return TestFolder() / "d";
    }

    void MapD(standin::DriveOptions options) { standin::MapDrive('D', DriveFolder(), std::move(options)); }

    [[nodiscard]] ScanTask Task() const { return Task(ROOT); }

    // Full mode is what brings the journal into play. A task straight from ScanTask::ManualPath,
    // without this mode, walks everything even when a position is known.
    static ScanTask Task(WStringView path, std::string_view trackingId = TRACKING_ID) {
        ScanTask task = ScanTask::ManualPath(path, trackingId);
        task.request.mode = ManualScanMode::Full;
        return task;
    }

    /// The files that one more scan hands to the engine.
    Paths Scanned() { return Scanned(Task()); }

    // The engine's list grows over the whole test, so the count from before the scan marks where
    // this scan's paths begin. With 3 paths recorded earlier and 5 afterwards, the last 2 are
    // returned. The scan's status is left in m_status for the caller to check.
    Paths Scanned(ScanTask task) {
        const std::size_t before = Engine().Scans().Size();
        m_status = Scan(task);
        const Paths all = Engine().ScannedPaths();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    // The first run finds no position and has to scan all three files. From then on a scan should
    // see just what the journal adds. A failed assertion here leaves this helper but not the
    // calling test.
    void StartPastFirstRun() {
        StartModule();
        ASSERT_EQ(Scanned(), ALL);
    }

    // Writes the file first and then appends its record, so the file is there when a scan looks it
    // up. The returned USN can serve as a limit for Purge. MakeFile alone appends nothing, which
    // tests use to alter a file without the journal telling of it.
    USN Change(const WString& path, std::string_view content = "changed") {
        return m_journal->Append(HostPathOf(MakeFile(path, content)), USN_REASON_DATA_OVERWRITE);
    }

    // The clock moves between unloading and starting, so the module sees the whole span as time
    // during which it was not running.
    void Restart(HeldTimeOfDay& time, std::chrono::minutes downTime = 0min) {
        UnloadModule();
        time.Advance(downTime);
        StartModule();
    }

    /// The registry key of the drive's saved position.
    [[nodiscard]] WString PositionKey() const {
        return WString(TEXT("SOFTWARE\\Quorvane\\OXEL\\JournalScan\\")) + m_drive->Letter();
    }

    std::shared_ptr<standin::ScriptedJournal> m_journal = std::make_shared<standin::ScriptedJournal>();
    std::optional<JournalDrive> m_drive;
    WString ROOT, A, B, C;  // The drive's root, and the files on it.
    Paths ALL;
    // Holds a function that does nothing rather than an empty one, because calling an empty
    // std::function throws.
    std::function<void(const SeenScan&)> m_duringScan = [](const SeenScan&) {};
    Status m_status{};
};

TEST_F(JournalScan, AfterTheFirstRunScansEachChangedFileOnce) {
    const WString& folder = m_drive->Root();
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({folder + TEXT("skip")}));
    StartPastFirstRun();
    // Two components of 200 characters make a path of more than 400, well past the classic Windows
    // limit of 260.
    const WString deep = folder + WString(200, 'x') + TEXT("\\") + WString(200, 'y');
    Change(B);
    Change(deep);
    // B now has two records but must be scanned once, at the place of its first.
    Change(B);
    Change(folder + TEXT("skip\\deeper\\excluded.txt"));
    // None of the next four records may lead to a scan: the old name of a rename, a deletion, a
    // folder, and a file that no longer exists when the scan comes to it.
    m_journal->Append(HostPathOf(A), USN_REASON_RENAME_OLD_NAME);
    m_journal->Append(HostPathOf(C), USN_REASON_FILE_DELETE | USN_REASON_CLOSE);
    m_journal->Append(HostPathOf(folder + TEXT("sub")), USN_REASON_FILE_CREATE);
    Change(folder + TEXT("gone.txt"));
    std::filesystem::remove(HostPathOf(folder + TEXT("gone.txt")));

    EXPECT_THAT(Scanned(), ElementsAre(B, deep));
    EXPECT_EQ(m_status, OXEL_SUCCESS);
    // The scan before this one moved the position past every record, so nothing is left to do.
    EXPECT_THAT(Scanned(), IsEmpty());
    if (HasStandin()) {  // On Windows the drive holds the whole system.
        EXPECT_EQ(Scanned(ScanTask::ManualPath(ROOT)), ALL) << "a plain scan has no use for the journal";
    }
}

TEST_F(JournalScan, AFileThatChangesDuringAScanIsScannedByTheNext) {
    StartModule();
    // During the first run A changes while B is being scanned, when A itself is already done. The
    // next position must therefore date from before the walk; one taken at its end would skip this
    // record.
    m_duringScan = [&](const SeenScan& scan) {
        if (scan.path.ends_with(B)) {
            Change(A);
        }
    };
    ASSERT_EQ(Scanned(), ALL);
    Change(B);
    // The hook is still set, so scanning B here changes A once more. That is why the following
    // scan finds A alone, and since it does not reach B, no further change is made.
    EXPECT_THAT(Scanned(), ElementsAre(A, B));
    EXPECT_THAT(Scanned(), ElementsAre(A));
}

TEST_F(JournalScan, InfectedAndUnscannedFilesAreRescannedUntilResolved) {
    // The infected file is passed over instead of being dealt with, so it stays unresolved after
    // the scan.
    ActionManager().Decide(ActionCode::Pass);
    StartPastFirstRun();
    Change(B, MARKER);
    Change(C, "unreadable");
    Change(A);
    ASSERT_THAT(Scanned(), ElementsAre(B, C, A));

    Change(B, MARKER);
    // B is due for two reasons, its new record and its earlier infection, while C is due just for
    // having been unreadable. The path is given as \\?\D: without a final backslash and must still
    // be taken for the whole drive.
    EXPECT_THAT(Scanned(Task(TEXT("\\\\?\\") + ROOT.substr(0, 2))), ElementsAre(B, C))
        << "once each, however the root is spelt";
    // MakeFile appends no record, so the next scan can know of B and C only as unresolved files.
    // Once both are found clean they are forgotten.
    MakeFile(B, "clean");
    MakeFile(C, "clean");
    EXPECT_THAT(Scanned(), ElementsAre(B, C));
    EXPECT_THAT(Scanned(), IsEmpty());
}

TEST_F(JournalScan, AChangedFileThatCannotBeLookedUpIsTriedAgain) {
    StartPastFirstRun();
    Change(B);
    {
        // The lookup of B fails while this fault is in scope. The record is read by then, so B has
        // to be remembered for the next scan or its change would be lost.
        const ScopedFault fault("FindFirstFileW", ERROR_ACCESS_DENIED, {.subject = B});
        EXPECT_THAT(Scanned(), IsEmpty());
    }
    EXPECT_THAT(Scanned(), ElementsAre(B));
}

TEST_F(JournalScan, AFailedReadFailsTheScanAndKeepsThePosition) {
    StartPastFirstRun();
    Change(B);
    {
        // With the journal unreadable the scan has no list of changes. It must fail rather than
        // report success for nothing, and the position must stay where it was so that B turns up
        // below.
        const ScopedFault fault("FSCTL_READ_USN_JOURNAL", ERROR_NOT_READY);
        EXPECT_THAT(Scanned(), IsEmpty());
        EXPECT_EQ(m_status, OXEL_ERR_FAIL);
    }
    EXPECT_THAT(Scanned(), ElementsAre(B));
}

TEST_F(JournalScan, PurgedRecordsRestartTheReadAtTheOldestOne) {
    StartPastFirstRun();
    Change(A);
    // Change(B) runs first and its USN becomes the oldest one kept, so A's earlier record is gone.
    // The scan resumes at B and succeeds, and the log line is the sign that A was missed.
    m_journal->Purge(Change(B));
    EXPECT_THAT(Scanned(), ElementsAre(B));
    EXPECT_EQ(m_status, OXEL_SUCCESS);
    EXPECT_TRUE(Log().Contains("This might lead virus leak."));
}

TEST_F(JournalScan, AnEngineBreakKeepsThePosition) {
    StartPastFirstRun();
    // The break on A ends the scan before B is reached. Because the position is kept, both records
    // are read again.
    Change(A, "breaks");
    Change(B);
    EXPECT_THAT(Scanned(), ElementsAre(A));
    EXPECT_EQ(m_status, OXEL_MANUAL_SCAN_STOPPED);
    // Rewritten without a new record: A and B below come from the records that the stopped scan
    // had already read.
    MakeFile(A, "clean");
    EXPECT_THAT(Scanned(), ElementsAre(A, B));
}

// The parameter switches the multithreaded scan on or off, and both ways must give the same
// results.
class StoppedJournalScan : public JournalScan, public testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(WithPool, StoppedJournalScan, testing::Bool());

TEST_P(StoppedJournalScan, LosesNothing) {
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, GetParam());
    // With a single worker, a stop during the first file leaves no second file under way, so the
    // count of exactly 1 holds with the pool too.
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER, std::uint32_t{1});
    const auto stopAtFirstFile = [&] {
        // The stop comes from inside the scan of the first file. The hook is cleared afterwards so
        // that the next scan runs to its end.
        m_duringScan = [](const SeenScan&) { std::ignore = StopScan(); };
        EXPECT_EQ(Scanned().size(), 1U);
        EXPECT_EQ(m_status, OXEL_MANUAL_SCAN_STOPPED);
        m_duringScan = [](const SeenScan&) {};
    };
    StartModule();

    // A first run that was cut short must not leave a position, or the files it never reached
    // would be skipped from then on.
    stopAtFirstFile();
    EXPECT_THAT(Scanned(), UnorderedElementsAre(A, B, C)) << "the first run is yet to be made";

    // Being unreadable, both files stay unresolved even after a complete scan, which the last
    // stage below depends on.
    Change(A, "unreadable");
    Change(B, "unreadable");
    stopAtFirstFile();
    EXPECT_THAT(Scanned(), UnorderedElementsAre(A, B)) << "the records are read again";

    // Nothing has changed since the last complete scan, so A and B are now due as unresolved files
    // and not through records. The stopped scan reaches one of them, and neither may be dropped.
    stopAtFirstFile();
    EXPECT_THAT(Scanned(), UnorderedElementsAre(A, B)) << "the unresolved files are still known";
}

TEST_F(JournalScan, LessThanAWholeDriveIsScannedInFullAndMovesNoPosition) {
    StartModule();
    EXPECT_THAT(Scanned(Task(m_drive->Root() + TEXT("sub"))), ElementsAre(B, C));
    // The scan of the subfolder did not count as a first run, so the whole drive is still walked
    // in full.
    EXPECT_EQ(Scanned(), ALL);

    Change(B);
    // C has not changed and is scanned all the same, which shows a walk and not a reading of the
    // journal.
    EXPECT_THAT(Scanned(Task(m_drive->Root() + TEXT("sub"))), ElementsAre(B, C));
    OXEL_NEEDS_STANDIN("a drive of the test's own, which holds nothing but its files");
    ScanTask flat = Task();
    // Without options the walk stays out of subfolders, so of the three files only A, directly in
    // the root, is left. The path is the whole drive, but the scan does not cover it.
    flat.Item().file.options = {};
    EXPECT_THAT(Scanned(std::move(flat)), ElementsAre(A));
    ScanTask narrowed = Task();
    SetFieldText(narrowed.Item().file.wszWildCard, WStringView(TEXT("c.*")));
    EXPECT_THAT(Scanned(std::move(narrowed)), ElementsAre(C));
    // B's record is still unread after three narrower scans. Had one of them moved the position,
    // this scan would find nothing.
    EXPECT_THAT(Scanned(), ElementsAre(B));
}

TEST_F(JournalScan, WithoutAUsableJournalEveryScanIsAFullOne) {
    StartPastFirstRun();
    // The new journal does not continue the old one, so a position in the old one means nothing
    // here. The full scan that follows sets a position in the new journal, and the scan after that
    // is empty.
    m_journal->Delete();
    m_journal->Create();
    EXPECT_EQ(Scanned(), ALL) << "another journal";
    EXPECT_THAT(Scanned(), IsEmpty());

    // The walks are counted instead of the paths: one more enumeration request means that the
    // drive was walked.
    const std::size_t walks = Enumeration().Requests().Size();
    Scanned(Task(standin::VolumeGuidPathOf(m_drive->Letter()) + TEXT("\\")));
    EXPECT_EQ(Enumeration().Requests().Size(), walks + 1) << "no drive letter";

    ChangeSetting(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG, false);
    EXPECT_EQ(Scanned(), ALL) << "switched off";
    ChangeSetting(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG, true);

    OXEL_NEEDS_STANDIN("a scripted drive of another file system");
    // The drive is mapped again with the same folder and journal, so the file system is the one
    // thing that differs.
    MapD({.fileSystem = TEXT("FAT32"), .journal = m_journal});
    EXPECT_EQ(Scanned(), ALL) << "not NTFS";

    MapD({.journal = m_journal});
    m_journal->Delete();
    EXPECT_EQ(Scanned(), ALL) << "no journal";
    EXPECT_EQ(Scanned(), ALL);
    // Without the setting for automatic activation the scans must not create a journal themselves.
    EXPECT_FALSE(m_journal->Range());
}

TEST_F(JournalScan, CreatesAMissingJournalAndDeletesItAgainWhenSoConfigured) {
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_ACTIVATE, true);
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_DEACTIVATE, true);
    m_journal->Delete();
    // The first query finds the old journal still being deleted. The fault applies once, so the
    // module has to get past that answer and go on to create the new journal.
    const ScopedFault beingDeleted("FSCTL_QUERY_USN_JOURNAL", ERROR_JOURNAL_DELETE_IN_PROGRESS, {.times = 1});
    StartPastFirstRun();
    // An empty second scan proves that the created journal is in use; without it, all files would
    // be scanned again.
    EXPECT_THAT(Scanned(), IsEmpty());
    UnloadModule();
    EXPECT_FALSE(m_journal->Range());
}

TEST_F(JournalScan, ATestPathStandsInForTheFirstRun) {
    Config().Set(OXEL_CFG_SCMGR_QA_JOURNAL_TEST_PATH, m_drive->Root() + TEXT("sub"));
    StartModule();
    // The first run walks only the configured folder, so A is left out. It still counts as a first
    // run, as the empty scan after it shows.
    EXPECT_THAT(Scanned(), ElementsAre(B, C));
    EXPECT_THAT(Scanned(), IsEmpty());
}

TEST_F(JournalScan, ThePositionSurvivesARestartWithinTheTimeOut) {
    HeldTimeOfDay time;
    StartPastFirstRun();
    Change(B);
    // Exactly 60 minutes of down time is still accepted, and 61 is too long.
    Restart(time, 60min);
    EXPECT_THAT(Scanned(), ElementsAre(B));

    Restart(time, 61min);
    EXPECT_EQ(Scanned(), ALL);
    EXPECT_TRUE(Log().Contains("Journal: exceed related timeout period."));

    // The first restart reads the saved position, and the run that follows makes no scan. It
    // therefore saves nothing at the second restart, and the next scan starts over.
    Restart(time);
    Restart(time);
    EXPECT_EQ(Scanned(), ALL) << "a run without a journal scan leaves no time stamps";

    UnloadModule();
    RegKey product;
    // The position is checked after unloading, when it has been written. Nothing was appended
    // after the last scan, so it must equal the journal's next USN.
    ASSERT_EQ(product.Open(HKEY_LOCAL_MACHINE, PositionKey().c_str(), KEY_READ), 0);
    std::uint64_t position = 0;
    EXPECT_EQ(product.QueryQWORDValue(position, TEXT("NextStartUsn")), 0);
    EXPECT_EQ(position, static_cast<std::uint64_t>(m_journal->Range()->next));

    // A valid position has just been saved, and with the setting off it must be ignored.
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_SUPPORT_REBOOT_FLAG, false);
    StartModule();
    EXPECT_EQ(Scanned(), ALL);
}

TEST_F(JournalScan, OnlyAWholeSavedPositionIsUsedAndWhatWasSavedIsReadOnce) {
    const WString key = TEXT("SOFTWARE\\Quorvane\\OXEL\\JournalScan");
    const WString drive = PositionKey();
    struct Saved {
        // An empty optional stands for a value that is missing from the registry, which is not the
        // same as one that is 0.
        std::optional<std::uint64_t> start, end, id, usn;
    };
    const auto value = [](const WString& path, const WCHAR* name) {
        RegKey opened;
        std::uint64_t read = 0;
        const bool found =
            opened.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) == 0 && opened.QueryQWORDValue(read, name) == 0;
        return found ? std::optional(read) : std::nullopt;
    };
    const auto write = [&](const WString& path, const WCHAR* name, std::optional<std::uint64_t> written) {
        if (written) {
            ASSERT_EQ(WriteRegQWORD(HKEY_LOCAL_MACHINE, path.c_str(), *written, name), 0);
        }
    };
    // `used` says whether the saved position should be accepted, and `absolute` which time-out is
    // set. All four values must be present in either mode. A zero matters only in the time that
    // the mode counts from: the end time for the idle time-out, the start time for the absolute
    // one. So an end time of 0 rules the position out in the first mode and is accepted in the
    // second.
    const struct {
        std::string_view what;
        std::function<void(Saved&)> change;
        bool used;
        bool absolute = false;
    } cases[] = {
        {"whole", [](Saved&) {}, true},
        {"without the next USN", [](Saved& saved) { saved.usn.reset(); }, false},
        {"without the journal id", [](Saved& saved) { saved.id.reset(); }, false},
        {"without the end time", [](Saved& saved) { saved.end.reset(); }, false},
        {"without the start time", [](Saved& saved) { saved.start.reset(); }, false},
        {"with an end time of 0", [](Saved& saved) { saved.end = 0; }, false},
        {"absolute, with a start time of 0", [](Saved& saved) { saved.start = 0; }, false, true},
        {"absolute, with an end time of 0", [](Saved& saved) { saved.end = 0; }, true, true},
        {"whole again", [](Saved&) {}, true},
    };
    // The clock stands still through all cases, so no position is turned down for its age.
    const HeldTimeOfDay time;
    StartPastFirstRun();
    for (const auto& [what, change, used, absolute] : cases) {
        SCOPED_TRACE(what);
        // The change comes after the last scan and before the unload, so its record lies just past
        // the saved position. An accepted position then yields B alone and a rejected one all
        // three files.
        Change(B);
        UnloadModule();
        Saved saved{value(key, TEXT("JournalStartTime")), value(key, TEXT("JournalEndTime")),
                    value(drive, TEXT("UsnJournalID")), value(drive, TEXT("NextStartUsn"))};
        ASSERT_TRUE(saved.start && saved.end && saved.id && saved.usn);
        RegKey product;
        ASSERT_EQ(product.Open(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL"), KEY_ALL_ACCESS), 0);
        // The whole key is removed before the chosen values are written back, so a value that the
        // case leaves out is really absent.
        ASSERT_EQ(product.DeleteKeyRecursive(TEXT("JournalScan")), 0);
        change(saved);
        write(key, TEXT("JournalStartTime"), saved.start);
        write(key, TEXT("JournalEndTime"), saved.end);
        write(drive, TEXT("UsnJournalID"), saved.id);
        write(drive, TEXT("NextStartUsn"), saved.usn);
        // A subkey that belongs to no drive in the test. It must be gone after the start, which
        // shows that the module clears everything saved and not only what it uses.
        write(key + TEXT("\\unused"), TEXT("UsnJournalID"), 7);

        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_ABSOLUTE_TIMEOUT_FLAG, absolute);
        StartModule();
        EXPECT_EQ(Scanned(), used ? Paths{B} : ALL);
        EXPECT_EQ(value(key + TEXT("\\unused"), TEXT("UsnJournalID")), std::nullopt);
    }
    // One case in idle mode has an end time of 0 and one in absolute mode a start time of 0, so
    // each message appears once. The accepted absolute case with an end time of 0 logs neither.
    EXPECT_EQ(Log().Count("Journal: end time of registry is zero. Don't use journal after rebooting.", 3), 1u);
    EXPECT_EQ(Log().Count("Journal: start time of registry is zero. Don't use journal after rebooting.", 3), 1u);
}

TEST_F(JournalScan, AnIdleTimeOutRunsFromTheLatestScan) {
    HeldTimeOfDay time;
    StartPastFirstRun();
    // The second scan comes 80 minutes after the first run, beyond the 60 allowed, but only 40
    // after the scan before it. Each scan must start the period anew.
    for (int scan = 0; scan < 2; ++scan) {
        time.Advance(40min);
        EXPECT_THAT(Scanned(), IsEmpty());
    }
    time.Advance(60min);
    // The position is freed from the timer's side, so the test waits for the log line before it
    // scans again.
    ASSERT_TRUE(Log().WaitFor("Journal: Free Journal scan object in timer side!"));
    EXPECT_EQ(Scanned(), ALL);
}

TEST_F(JournalScan, APurgeTimerThatCannotBeDeletedFindsTheModuleGone) {
    HeldTimeOfDay time;
    StartPastFirstRun();
    {
        // The module is unloaded while each attempt to delete the timer fails, so the timer
        // outlives its control.
        const ScopedFault undeletable("DeleteTimerQueueTimer", ERROR_NOT_ENOUGH_MEMORY);
        UnloadModule();
        EXPECT_EQ(undeletable.Hits(), 6u) << "Three tries as the module stops, and three more as it goes.";
    }
    // The leftover timer is now due. Its callback has to notice that the control is gone and leave
    // it untouched.
    time.Advance(60min);
    EXPECT_TRUE(Log().WaitFor("Journal: the purge timer fired after its control was gone."));
    if (HasStandin()) {
        AllowHandlesLeftOpen(1);  // the timer that could not be deleted: Windows gives a timer no handle of its own
    }
}

/// In a folder of the test's own, which is less than a whole drive, on Windows too, whose journal is not scripted.
class FolderJournalScan : public ScanFixture {};

TEST_F(FolderJournalScan, IsAFullScanEachTimeAndSavesNoPosition) {
    const WString b = Root() + TEXT("sub\\b.txt");
    const WString c = Root() + TEXT("sub\\c.txt");
    AddFile(b);
    AddFile(c);
    StartModule();
    ScanTask task = ScanTask::ManualPath(Root() + TEXT("sub"));
    task.request.mode = ManualScanMode::Full;

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    UnloadModule();

    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(b, c, b, c));
    RegKey position;
    const WString drive = TEXT("SOFTWARE\\Quorvane\\OXEL\\JournalScan\\") + Root().substr(0, 1);
    // The key must not exist at all, since neither scan covered a whole drive.
    EXPECT_NE(position.Open(HKEY_LOCAL_MACHINE, drive.c_str(), KEY_READ), 0);
}

/// Made before the journal control's own statics, and so destroyed after them, as a host's global would be.
std::optional<JournalControl> g_outlivingControl;

TEST(JournalControlLifetime, OneThatOutlivesTheModulesStaticsEndsCleanlyAtTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // A fresh process, in which no control has been made yet.
    // The control is made only in the child process. The exit handlers that std::exit runs there
    // destroy the statics, and a crash among them would change the exit code from 0.
    EXPECT_EXIT(
        {
            g_outlivingControl.emplace();
            std::exit(0);  // NOLINT(concurrency-mt-unsafe): the exit is what is tested
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(JournalScan, AnAbsoluteTimeOutRunsFromTheFirstScanButSparesOneThatIsRunning) {
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_ABSOLUTE_TIMEOUT_FLAG, true);
    HeldTimeOfDay time;
    StartPastFirstRun();
    time.Advance(40min);
    EXPECT_THAT(Scanned(), IsEmpty());

    Change(B);
    m_duringScan = [&](const SeenScan&) {
        // These 20 minutes bring the total since the first run to 60, so the timer falls due in
        // the middle of the scan. Only B is scanned, so the clock moves once.
        time.Advance(20min);
        EXPECT_TRUE(Log().WaitFor("Journal: Journal scan in progress!"));
    };
    EXPECT_THAT(Scanned(), ElementsAre(B));
    // An empty scan shows that the position outlived the time-out that came during the scan.
    EXPECT_THAT(Scanned(), IsEmpty());
}

TEST_F(JournalScan, AScanThatEndsLeavesTheJournalToOneThatOverlapsIt) {
    Checkpoint atFirstItem;
    // The boot item comes first and holds the slow scan before it gets to the drive. The other
    // scan can then start and finish while this one is still running.
    ScriptHandler(ScanType::Boot, [&](ParamStartScan&) {
        atFirstItem.Pass();
        return OXEL_SUCCESS;
    });
    StartModule();
    ScanTask slow = ScanTask::Manual(ScanType::Boot, OTHER_TRACKING_ID);
    slow.AddPath(ROOT);
    slow.request.mode = ManualScanMode::Full;
    BackgroundScan running(slow);
    ASSERT_TRUE(atFirstItem.WaitForArrival());

    EXPECT_EQ(Scanned(), ALL);
    Change(B);
    // The slow scan now goes on to the drive. It adds only B to the three files of the other scan,
    // so it used the position which that scan left behind; a full walk would have added all three.
    atFirstItem.Open();
    EXPECT_EQ(running.Result(), OXEL_SUCCESS);
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(A, B, C, B));
    EXPECT_FALSE(Log().Contains("Journal: Timer handle shall be NULL!"));
}

}  // namespace
}  // namespace oxel::test
