// An infected file is put back to a clean version, or else cleaned as if there were no restore engine.
#include "RestoreFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// The tests start the module themselves, after making their settings and keeping their versions.
// The scripted engine detects the word "marked" in the program's content.
class Restore : public RestoreFixture {
protected:
    Restore() { AddFile(m_program, "marked now"); }

    Status Access() const { return Scan(ScanTask::RealtimeFile(m_program)); }

    /// The restore changed nothing, and the one action is the report of the engine's own clean.
    void ExpectCleanedInstead() {
        EXPECT_EQ(ContentOf(m_program), "marked now");
        ASSERT_EQ(ActionManager().Actions().Size(), 1u);
        EXPECT_EQ(Action(0).path, m_program);
        EXPECT_EQ(Action(0).action, ActionCode::Clean);
    }
};

// The versions are offered in order until one gets verdict 1: "marked before" is refused with 2,
// "good" is taken, and "older" is neither offered nor scanned.
TEST_F(Restore, TakesTheFirstCleanVersionAndHasInfectedOnesDeleted) {
    KeepVersions({"marked before", "good", "older"});
    const auto& requests = RestoreEngine().Record<KrbRestoreRequest>(0x23600001, [](const auto& request) {
        return std::tuple(WString(request.path), WString(request.detectionName), ToUnderlying(request.detectionType));
    });
    const auto& backups =
        Engine().Record<KoraBackupFileRequest>(0x20F00501, [](const auto& request) { return WString(request.path); });
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_program);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(ContentOf(m_program), "good");
    // The restore does not let the access through: the item is blocked although the file is good
    // by now.
    EXPECT_EQ(task.Item().status, OXEL_ACCESS_BLOCKED);
    EXPECT_THAT(m_verdicts, ElementsAre(2, 1));
    // 0x23600009 is the flush, which has to reach the engine before the restore request does.
    EXPECT_THAT(RestoreEngine().Commands(), ElementsAre(0x23600009, 0x23600001));
    EXPECT_THAT(requests.All(), ElementsAre(std::tuple(WString(m_program), WString(THREAT_NAME), 100u)));
    EXPECT_THAT(backups.All(), ElementsAre(TEXT("\\\\?\\") + m_program));
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(m_program, m_versions[0], m_versions[1]));

    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Action(0).path, m_program);
    EXPECT_EQ(Action(0).backupPath, INFECTED_COPY);
    EXPECT_EQ(Action(0).action, ActionCode{15});
    EXPECT_EQ(Action(0).record.result.nAction, ActionCode{3});
    EXPECT_EQ(Action(0).record.result.nActionResult, Status{0x20FF0000});
}

TEST_F(Restore, WhatIsFoundInAVersionDoesNotChangeTheFilesOwnDetection) {
    KeepVersions({"packed", "other", "good"});
    // A detection in a member alone is enough for verdict 2. If a version's detection leaked into
    // the file's own, level 3 of "other" would replace the 0 in the record.
    Engine().Mark("packed", {.members = {{.detection = TEXT("Inner"), .memberName = TEXT("inner.exe")}}});
    Engine().Mark("other", {.detection = TEXT("Other"), .detectionLevel = 3});
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    EXPECT_THAT(m_verdicts, ElementsAre(2, 2, 1));
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Action(0).name, THREAT_NAME);
    EXPECT_EQ(Action(0).record.detectionLevel, 0);
}

TEST_F(Restore, ReportsThatItNeedsARestartEvenWhileACloudRescanIsPending) {
    KeepVersions({"good"});
    m_needsRestart = true;
    // A failed flush is logged and does not hold back the restore that follows it.
    RestoreEngine().Answer(0x23600009, OXEL_ERR_FAIL);
    Engine().Mark("marked", {.detection = TEXT("Infector"), .skyq = {.mode = SkyqRescanMode::OfflineQueue}});
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Action(0).record.result.nActionResult, Status{0x20360002});
    EXPECT_EQ(Action(0).record.result.flags.Bits(), 0x1u);
    EXPECT_TRUE(Log().Contains("OXEL_KRB_FLUSH_EVENT failed, iResult = ", 5));
}

TEST_F(Restore, NeverUsesAVersionThatCouldNotBeScanned) {
    KeepVersions({"doubtful", "good"});
    ActionManager().Answer(NOTIFY_ID_DO_ACTION, OXEL_SUCCESS);
    StartModule();
    // Three ways for a scan to give no usable result: the call fails, the reply carries an error,
    // or the callback flags ask for a cloud rescan.
    const Verdict failures[] = {
        {.callFailure = OXEL_ERR_FAIL},
        {.status = OXEL_KORA_READ_ERR},
        {.beforeCallback = [](auto&, auto& block) { block.callbackData->flags.Set(CallbackFlag::CloudRescanNeeded); }},
    };
    Engine().Mark("marked", {.detection = TEXT("Stubborn"), .cleanError = -97});

    for (const Verdict& failure : failures) {
        Engine().Mark("doubtful", failure);
        std::ignore = Access();
    }
    // One verdict of 0 for each of the three accesses. It also ends the offering, since the clean
    // "good" behind it would otherwise have added a 1.
    EXPECT_THAT(m_verdicts, ElementsAre(0, 0, 0));
    EXPECT_EQ(ContentOf(m_program), "marked now");

    // That the engine chose to skip a version is no failure.
    Engine().Mark("doubtful", {.status = Status{0xA00F0002}});
    EXPECT_EQ(Access(), OXEL_SUCCESS);
    EXPECT_EQ(ContentOf(m_program), "doubtful");
}

TEST_F(Restore, RefusesAFourthVersionUnscanned) {
    KeepVersions({"marked 1", "marked 2", "marked 3", "good"});
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    // At most three versions are scanned. The fourth is clean, yet it gets 0 without a scan, and
    // the file is left to the engine's clean.
    EXPECT_THAT(m_verdicts, ElementsAre(2, 2, 2, 0));
    EXPECT_THAT(Engine().ScannedPaths(), testing::Not(testing::Contains(m_versions[3])));
    ExpectCleanedInstead();
}

TEST_F(Restore, DoesNotOverwriteAFileOfWhichNoCopyCouldBeMade) {
    KeepVersions({"good"});
    // Replaces the fixture's handler. The command itself succeeds and the failure is in the reply,
    // so a check of the command's status alone would miss it.
    Engine().On<KoraBackupFileRequest, KoraBackupFileReply>(0x20F00501, [](auto&, auto& reply) {
        reply.status = OXEL_KORA_WRITE_ERR;
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    // Refused although it is clean, because writing it would destroy the program without a copy.
    EXPECT_THAT(m_verdicts, ElementsAre(0));
    ExpectCleanedInstead();
}

TEST_F(Restore, RescanAfterAFailureIsBeyondTheLimitAndCountsTheFileOnce) {
    // No versions are kept, so the restore fails at once and the file is scanned again; with a
    // limit of 0 that second scan is already beyond it.
    Config().Set(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, std::uint16_t{0});
    StartModule();

    EXPECT_TRUE(Succeeded(Scan(ScanTask::ManualPath(m_program))));

    EXPECT_EQ(RestoreEngine().Count(0x23600001), 1u);
    ASSERT_THAT(Engine().ScannedPaths(), ElementsAre(m_program, m_program));
    // Of the bits in the mask 0xE80, the rescan has 0x200, 0x400 and 0x800 set and 0x80 clear.
    EXPECT_EQ(Engine().Scans().At(1).callbackFlags.Bits() & 0xE80, 0xE00u);
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Action(0).path, m_program);
    EXPECT_EQ(LastProgress().addedCount, 1u);
}

TEST_F(Restore, IsLeftToTheJobOfAnAsynchronousAction) {
    Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, true);
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, std::uint32_t{0});
    KeepVersions({"good"});
    StartModule();

    EXPECT_TRUE(Succeeded(Access()));
    // The action runs on another thread, so the module is unloaded before the results of the job
    // are checked.
    UnloadModule();

    EXPECT_EQ(ContentOf(m_program), "good");
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_NE(Action(0).threadId, GetCurrentThreadId());
}

}  // namespace
}  // namespace oxel::test
