/*
 * Plays the events that the engine sends during a cleanup scan and checks the records which reach
 * the action manager. A test scripts the events first and then runs the scan. Detections are
 * passed on at once, while reports are gathered, grouped by virus and sent after the engine has
 * finished. Backup events add no record; they give a path to the records of their virus. Records()
 * flattens what was sent into short strings, so that order and grouping show together.
 */
#include <filesystem>
#include <vector>

#include "standin/portable/Text.h"
#include "support/Matchers.h"
#include "support/PathListMessage.h"
#include "support/handlers/CleanupFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// Serves both as the status of a single cleaned object and as the result of a whole scan.
constexpr Status CLEAN_FAILED{0xE00B0010};

class CleanupScan : public CleanupFixture {
protected:
    CleanupScan() { StartModule(); }

    /// The scan of type 2, which the engine knows as command 0.
    Status ScanWith(std::vector<RveEvent> events, Status result = OXEL_SUCCESS) {
        ScriptScan(0, std::move(events), result);
        return Scan(ScanTask::Manual(ScanType{2}));
    }

    SeenAction Seen(std::size_t index) { return ActionManager().Actions().At(index); }

    /// Each record as "name at path".
    std::vector<std::string> Records() {
        // A record without a path ends in "at " with nothing behind it, as the master of a group
        // does.
        std::vector<std::string> records;
        for (const SeenAction& seen : ActionManager().Actions().All()) {
            records.push_back(portable::ToUtf8(seen.name + TEXT(" at ") + seen.path));
        }
        return records;
    }
};

TEST_F(CleanupScan, TrojanScanSendsDetectionsAtOnceAndIgnoresReports) {
    // The scan of type 1 is command 1 to the engine. It makes records of the detection and of the
    // clean tool, whereas the report and the backup, which a scan of type 2 would use, leave no
    // trace.
    ScriptScan(1, {{.kind = RveEventKind{0}, .detection = {TEXT("Troj_A"), TEXT("Alias"), 0, 1}},
                   {.kind = RveEventKind{5}, .cleanTool = {TEXT("Troj_B"), TEXT("token"), nullptr}},
                   {.kind = RveEventKind{7}},
                   VirusReport(TEXT("Ignored")),
                   Backup(TEXT("C:\\b"), TEXT("Ignored"))});
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{1})), OXEL_SUCCESS);

    EXPECT_THAT(Records(), ElementsAre("Troj_A at ", "Troj_B at Troj_B"));
    // Two records were sent, but the count went up by one.
    EXPECT_EQ(LastProgress().addedCount, 1u);
    const KoraScanParameter repaired = Seen(0).record;
    EXPECT_EQ(repaired.threat.type, ThreatType{500});
    EXPECT_EQ(FieldText(repaired.threat.wszTypeName), TEXT("Alias"));
    EXPECT_EQ(repaired.result.nAction, ActionCode{14});
    EXPECT_EQ(repaired.result.flags.Bits(), 1u);
    EXPECT_EQ(Seen(1).record.result.nActionResult, Status{0x200B0005});
    EXPECT_EQ(Seen(1).record.raw_result.itemSize, 8u);
}

TEST_F(CleanupScan, ReportsAreGroupedByVirusBehindTheirMaster) {
    auto& counts = ActionManager().Record<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [](auto& in) { return in.count; });
    // Object reports come ahead of the report of the virus they belong to. The first two name the
    // same path, so they become one record, and Troj_Alone has no object at all.
    EXPECT_EQ(ScanWith({ObjectReport(TEXT("C:\\a"), CLEAN_FAILED),
                        ObjectReport(TEXT("C:\\a")),
                        ObjectReport(TEXT("C:\\b"), {}, ActionCode::Delete),
                        VirusReport(TEXT("Troj_Z")),
                        VirusReport(TEXT("Troj_Alone")),
                        {.kind = RveEventKind{6}, .environment = {.isInfected = 1, .patternName = TEXT("p")}}}),
              OXEL_SUCCESS);

    // Each group is one request: master and fallback for Troj_Alone, master and two objects for
    // Troj_Z. The groups are ordered by name and not by arrival, and a virus without objects gets
    // a record with its own name as the path.
    EXPECT_THAT(counts.All(), ElementsAre(2, 3));
    EXPECT_THAT(Records(), ElementsAre("Troj_Alone at ", "Troj_Alone at Troj_Alone", "Troj_Z at ", "Troj_Z at C:\\a",
                                       "Troj_Z at C:\\b"));
    EXPECT_EQ(LastProgress().addedCount, 2u);
    // The master of a group is told from its objects by this bit.
    EXPECT_EQ(Seen(0).record.backupFlags.Bits(), 1u);
    EXPECT_EQ(Seen(1).record.backupFlags.Bits(), 0u);
    EXPECT_EQ(Seen(3).record.result.nAction, ActionCode{12});
    // The failure of the first report for C:\a survives the later success for the same path;
    // otherwise a file that was not fully cleaned would be shown as clean.
    EXPECT_EQ(Seen(3).record.result.nActionResult, CLEAN_FAILED);
    const KoraScanParameter deleted = Seen(4).record;
    EXPECT_EQ(deleted.result.nAction, ActionCode{4});
    EXPECT_EQ(deleted.result.nActionResult, Status{0x200B0001});
    EXPECT_EQ(deleted.raw_result.detection_info.nBuildNo, 1002u);
    EXPECT_EQ(static_cast<std::int32_t>(deleted.raw_result.detection_info.patterns[0]), -42);
}

TEST_F(CleanupScan, MasterlessGroupDisplacesNoDetectionAndTwoMastersShareOneGroup) {
    RveEvent secondMaster = ObjectReport(TEXT("C:\\x"));
    secondMaster.report.isMasterItem = 1;
    EXPECT_EQ(ScanWith({VirusReport(TEXT("A_Masterless"), false), secondMaster, VirusReport(TEXT("Troj"))}),
              OXEL_SUCCESS);
    // The group without a master is dropped, although its name sorts first. Both masters of the
    // other group are sent without a path, even the one that was reported with C:\x.
    EXPECT_THAT(Records(), ElementsAre("Troj at ", "Troj at "));
}

TEST_F(CleanupScan, BackupsAreRenamedAndKeepTheirPathWhenThatFails) {
    const WString folder = Own(TEXT("backup\\"));
    const WString one = MakeFile(folder + TEXT("one.bak"), "first");
    const WString two = MakeFile(folder + TEXT("two.bak"), "second");
    // This file is never made, so renaming it has to fail.
    const WString gone = folder + TEXT("gone.bak");
    EXPECT_EQ(
        ScanWith({Backup(one.c_str(), TEXT("Troj_A")), Backup(two.c_str(), TEXT("Troj_A")),
                  Backup(gone.c_str(), TEXT("Troj_B")), VirusReport(TEXT("Troj_A")), VirusReport(TEXT("Troj_B"))}),
        OXEL_SUCCESS);

    WString renamed = Seen(0).backupPath;
    const WString renamedFolder = TEXT("\\\\?\\") + folder;
    // These two must stop the test when they fail, because the cuts below rely on the length of
    // the path.
    ASSERT_TRUE(renamed.starts_with(renamedFolder)) << portable::ToUtf8(renamed);
    // The new name is the old one behind a generated prefix, made of base 32 digits and one digit
    // that is 0 or 1.
    ASSERT_THAT(portable::ToUtf8(renamed.substr(renamedFolder.size())),
                MatchesPattern(R"(A[0-9A-V]{6}[01]\.[0-9A-V]{3}\.one\.bak)"));
    EXPECT_EQ(ContentOf(renamed), "first");
    // The last seven characters are "one.bak", so this swaps in the other name. Both backups of
    // one virus share the generated prefix. The call changes the string itself and therefore comes
    // after the check of the first file.
    EXPECT_EQ(ContentOf(renamed.replace(renamed.size() - 7, 3, TEXT("two"))), "second");
    EXPECT_EQ(Seen(2).backupPath, gone);
}

TEST_F(CleanupScan, EngineStatusIsReturnedAndMayAskForARestart) {
    EXPECT_EQ(ScanWith({}, Status{0x200B0007}), Status{0x200B0007});
    EXPECT_EQ(ScanWith({}, CLEAN_FAILED), CLEAN_FAILED);
    // Even a failed scan sends its reports. This status becomes 0x200B0002 with the flag set in
    // the record, while the scan still returns it unchanged.
    EXPECT_EQ(ScanWith({VirusReport(TEXT("Troj"))}, Status{0xE00B005E}), Status{0xE00B005E});
    EXPECT_EQ(Seen(1).record.result.nActionResult, Status{0x200B0002});
    EXPECT_EQ(Seen(1).record.result.flags.Bits(), 1u);

    ScriptScan(1, {}, CLEAN_FAILED);
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{1})), CLEAN_FAILED);
    // The removals are not undone, so they come last. A scan of type 2 needs the action manager
    // even when there is nothing to report.
    Organizer()->Remove(ID_INTERFACE_ACTION_MANAGER);
    EXPECT_EQ(ScanWith({}), Status{0xE0FF0010});
    Organizer()->Remove(ID_INTERFACE_RVE_ENGINE);
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{1})), OXEL_SUCCESS);
}

TEST_F(CleanupScan, EngineIsGivenTheExclusionsAndMovesTheProgressByItems) {
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\one\\"), TEXT("C:\\two\\")}));
    Rve().On<RveVaScanRequest>(0, [&](const RveVaScanRequest& request) {
        EXPECT_TRUE(request.backup);
        // The list is joined with semicolons, including one after the last folder, and letter case
        // is not compared.
        EXPECT_THAT(portable::ToUtf8(request.excludedFolders), testing::StrCaseEq("C:\\one\\;C:\\two\\;"));
        EXPECT_EQ(WStringView(request.excludedFiles), TEXT(""));
        Send(request.header, {Total(25000), ItemDone(TEXT("a")), ItemDone(TEXT("b")), ItemDone(TEXT("c"))});
        // Progress is read inside the handler, while the scan is still running, and not before the
        // third item has arrived.
        EXPECT_TRUE(WaitForProgress(TEXT("c")));
        EXPECT_EQ(LastProgress().progress, 2);
        return OXEL_SUCCESS;
    });
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{2})), OXEL_SUCCESS);
    EXPECT_EQ(Rve().Count(0), 1u);
}

TEST_F(CleanupScan, SingleDetectionIsCleanedWithoutATrackingStatus) {
    ScanTask task = ScanTask::Realtime(ScanType{2});
    task.task.message.PutUInt32(133574, 11);
    // The message lacks the threat's name and path, which are put in below.
    EXPECT_EQ(Scan(task), Status{0xE0FF0008});

    task.task.message.PutWString(134075, WString(300, TEXT('n')));
    task.task.message.PutWString(134078, WString(TEXT("C:\\a.exe")));
    Rve().On<RveDetectionRequest>(10, [&](const RveDetectionRequest& request) {
        // The name of 300 characters is cut to 259, which leaves room for the terminator in a
        // field of 260.
        EXPECT_EQ(request.targets->threatName, WString(259, TEXT('n')));
        Send(request.header, {Total(3),
                              ItemDone(TEXT("a")),
                              ObjectReport(request.targets->path),
                              VirusReport(TEXT("Troj")),
                              {.kind = RveEventKind{0}, .detection = {TEXT("Other")}}});
        return OXEL_SUCCESS;
    });
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    // Other was sent last but stands first, because a detection does not wait for the reports to
    // be grouped.
    EXPECT_THAT(Records(), ElementsAre("Other at ", "Troj at ", "Troj at C:\\a.exe"));
}

TEST_F(CleanupScan, PauseResumeAndStopReachTheEngine) {
    // The calls are made from within the engine's scan, so they meet a scan that is running.
    // Pause, resume and stop arrive as commands 6, 5 and 4, and the stop decides the result
    // although the engine returns success.
    Rve().On<RveScanHeader>(1, [](const RveScanHeader& scan) {
        EXPECT_EQ(PauseScan(scan.trackingId), OXEL_SUCCESS);
        EXPECT_EQ(ResumeScan(scan.trackingId), OXEL_SUCCESS);
        EXPECT_EQ(StopScan(scan.trackingId), OXEL_SUCCESS);
        return OXEL_SUCCESS;
    });
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{1})), Status{0x20180015});
    EXPECT_THAT(Rve().Commands(), ElementsAre(1, 6, 5, 4));
}

TEST_F(CleanupScan, StoppedScanStillSendsWhatWasCleaned) {
    Rve().On<RveScanHeader>(0, [](const RveScanHeader& scan) {
        // The reports are sent before the stop, so what was already cleaned must not be lost with
        // it.
        Send(scan, {ObjectReport(TEXT("C:\\a")), VirusReport(TEXT("Troj"))});
        return StopScan(scan.trackingId);
    });
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType{2})), Status{0x20180015});
    EXPECT_THAT(Records(), ElementsAre("Troj at ", "Troj at C:\\a"));
}

}  // namespace
}  // namespace oxel::test
