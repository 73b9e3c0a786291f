// What follows the engine's verdict on a file: rescans, retries, deferrals, the deny list and the action itself.
#include "platform/abi/engines/Rampart.h"
#include "platform/abi/services/ScanFlows.h"
#include "scanmanager/ScanManager.h"
#include "standin/portable/Text.h"
#include "support/ScanFixture.h"
#include "support/siblings/DenyListLog.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class PostScanRoad : public ScanFixture {
protected:
    Status Access() { return Access(m_markedFile); }
    static Status Access(WStringView path) { return Scan(ScanTask::RealtimeFile(path)); }

    /// A deny list's line about a path below the test's folder.
    std::string DenyLine(std::string_view change, WStringView path) const {
        return "event " + std::string(change) + portable::ToUtf8(Own(path));
    }

    const WString m_markedFile = Own(TEXT("Data\\marked.exe"));

    SeenAction Action(std::size_t index) { return ActionManager().Actions().At(index); }

    std::vector<ActionCode> ActionsTaken() {
        std::vector<ActionCode> actions;
        for (const SeenAction& seen : ActionManager().Actions().All()) {
            actions.push_back(seen.action);
        }
        return actions;
    }
};

TEST_F(PostScanRoad, CleanedFileIsScannedAgainAndRemembered) {
    Engine().Mark("marked", {.detection = TEXT("Twice"), .cleansNeeded = 2});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    ASSERT_EQ(Engine().Scans().Size(), 3u);
    EXPECT_FALSE(Engine().Scans().At(1).isFirstScan);
    EXPECT_THAT(ActionsTaken(), ElementsAre(ActionCode::Clean, ActionCode::Clean));
    EXPECT_TRUE(g_pScanManager->KoraCleanedCache().Contains(ToLower(m_markedFile)));
}

TEST_F(PostScanRoad, FileThatTheLastPassStillCleansIsDeleted) {
    Config().Set(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, std::uint16_t{0});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().Size(), 1u);
    ASSERT_THAT(ActionsTaken(), ElementsAre(ActionCode::Delete));
    const ActionResult result = Action(0).record.result;
    EXPECT_EQ(result.nPreviousAction, ActionCode{16});
    EXPECT_EQ(result.nPreviousActionResult, Status{0xE0FF0016});
    EXPECT_EQ(result.nActionResult, Status{0xE0FF0001});
}

TEST_F(PostScanRoad, FailedRescanOfACleanedFileIsNoSuccess) {
    ActionManager().Decide(ActionCode::Clean);
    Engine().BeforeEachScan([&](const SeenScan& scan) {
        if (!scan.isFirstScan) {
            Engine().Mark("marked", {.callFailure = OXEL_ERR_FAIL});
        }
    });
    StartModule();

    EXPECT_EQ(Access(), OXEL_ERR_FAIL);
}

TEST_F(PostScanRoad, ArchiveGoesToTheActionManagerOnceItsMembersAreDone) {
    Engine().Mark("marked", {.members = {{.detection = TEXT("Inner"), .memberName = TEXT("inner.exe")}}});
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_markedFile);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(task.Item().status, OXEL_ACCESS_BLOCKED);
    EXPECT_TRUE(task.Item().flags.Has(ScanItemFlag::ArchiveMemberReported));
    ASSERT_THAT(ActionsTaken(), ElementsAre(ActionCode::Delete));
    EXPECT_EQ(Action(0).record.threat.type, ThreatType{600});
    EXPECT_EQ(Action(0).path, m_markedFile);
}

TEST_F(PostScanRoad, FileThatIsHeldOpenIsCleanedAgainAfterASystemClean) {
    Engine().Mark("marked", {.detection = TEXT("Active"), .minorTypes = {TEXT("SystemClean")}, .cleanError = -97});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().Size(), 2u);
    ASSERT_EQ(ActionManager().Actions().Size(), 2u);
    EXPECT_TRUE(Action(0).record.result.flags.Has(ResultFlag::GenericClean));
    EXPECT_FALSE(Action(1).record.result.flags.Has(ResultFlag::GenericClean));
}

TEST_F(PostScanRoad, SystemCleanIsOfferedOnceForEachThreatAndNotAtAllWhenSwitchedOff) {
    Engine().Mark("marked", {.detection = TEXT("Active"), .minorTypes = {TEXT("SystemClean")}, .cleansNeeded = 2});
    ActionManager().Decide(ActionCode::Clean);
    ActionManager().SetOutcome(Status{0x200B0001});
    StartModule();
    const auto offersSystemClean = [&](std::size_t index) {
        return Action(index).record.resource.flags.Has(ResourceFlag::SystemClean);
    };

    EXPECT_EQ(Access(), OXEL_SUCCESS);
    EXPECT_TRUE(offersSystemClean(0));
    EXPECT_FALSE(offersSystemClean(1));

    ChangeSetting(OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN, false);
    EXPECT_EQ(Access(Own(TEXT("other\\marked.exe"))), OXEL_SUCCESS);
    EXPECT_FALSE(offersSystemClean(2));
}

TEST_F(PostScanRoad, SharingViolationGetsOneMoreTryAndThenADelete) {
    Engine().Mark("marked", {.detection = TEXT("Shared"),
                             .cleanError = KORA_ERR_ACCESS,
                             .lastOpenError = ERROR_SHARING_VIOLATION,
                             .status = Status{0xE00F000A}});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(Access(), Status{0xE00F000A});

    EXPECT_EQ(Engine().Scans().Size(), 2u);
    EXPECT_THAT(ActionsTaken(), ElementsAre(ActionCode::Delete));
}

TEST_F(PostScanRoad, LoggingALaterPassDoesNotCostTheEarlierBackup) {
    MakeFile(Own(TEXT("backup\\copy")), "as it was");
    Engine().Mark("marked", {.detection = TEXT("Twice"), .cleansNeeded = 2, .backupPath = Own(TEXT("backup\\copy"))});
    ActionManager().Decide(ActionCode::Clean);
    Engine().BeforeEachScan(
        [&](const SeenScan& scan) { ActionManager().Decide(scan.isFirstScan ? ActionCode::Clean : ActionCode::Pass); });
    StartModule();

    EXPECT_EQ(Access(), OXEL_SUCCESS);

    EXPECT_EQ(Action(0).backupPath, Own(TEXT("backup\\copy")));
    EXPECT_EQ(Action(1).backupPath, TEXT(""));
}

TEST_F(PostScanRoad, DeduplicatedDetectionStillBlocksOnceItIsActedOn) {
    Engine().Mark("marked", {.detection = TEXT("Molt"), .moltLevel = 3});
    ActionManager().Decide(ActionCode::Deduplicate);
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_markedFile);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(task.Item().status, Status{0xE0180018});

    ActionManager().Answer(NOTIFY_ID_DO_ACTION, OXEL_ERR_FAIL);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(task.Item().status, Status{0x20180022});
    EXPECT_TRUE(Log().Contains("Fail to call hubActionManager CallFunc(), ID: NOTIFY_ID_DO_ACTION", 5));
}

TEST_F(PostScanRoad, RequestForNoActionGetsOnlyTheName) {
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_markedFile);
    task.request.uiScanFlags = ScanFlag::AssignNoAction;

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(task.task.message.WStringOrEmpty(134075), THREAT_NAME);
    EXPECT_THAT(ActionsTaken(), IsEmpty());
}

TEST_F(PostScanRoad, RequestForNoActionFailsWhenItsFileCouldNotBeScanned) {
    Engine().Mark("locked", {.error = KORA_ERR_ACCESS});
    Engine().Mark("aborted", {.detection = TEXT("Found"), .status = OXEL_ERR_FAIL});
    StartModule();
    const auto ask = [](WStringView path) {
        ScanTask task = ScanTask::RealtimeFile(path);
        task.request.uiScanFlags = ScanFlag::AssignNoAction;
        return Scan(task);
    };

    EXPECT_EQ(ask(Own(TEXT("locked"))), Status{0xE00F000A});
    EXPECT_EQ(ask(Own(TEXT("aborted"))), OXEL_SUCCESS);
    EXPECT_EQ(ask(Own(TEXT("clean"))), OXEL_SUCCESS);
}

// Such a request is about the file itself: all that tells of the members that were not looked at is the item's flag.
TEST_F(PostScanRoad, RequestForNoActionDoesNotLookIntoAnArchiveAndSaysSo) {
    Engine().Mark("zip", {.members = {{.detection = TEXT("Inner"), .memberName = TEXT("inner.exe")}}});
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(Own(TEXT("a.zip")));
    task.request.uiScanFlags = ScanFlag::AssignNoAction;

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_TRUE(task.Item().flags.Has(ScanItemFlag::ArchiveMemberReported));
    EXPECT_THAT(ActionManager().Commands(), IsEmpty());
}

TEST_F(PostScanRoad, FailedCloudQueryIsNoVerdictAndIsAskedAgainHoweverItIsTold) {
    const std::pair<const char*, Verdict> failures[] = {
        {"in the result", {.skyq = {.useTaskManager = 1, .mode = SkyqRescanMode::QueryFailed}}},
        {"to the callback", {.error = -66, .skyq = {.useTaskManager = 1}}},
        {"of a member", {.skyq = {.useTaskManager = 1}, .members = {{.error = -66, .memberName = TEXT("inner")}}}}};
    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
    StartModule();

    for (const auto& [name, verdict] : failures) {
        for (const bool byHandle : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (byHandle ? ", by handle" : ", by path"));
            Engine().Mark("unsure", verdict);
            ScanTask task = ScanTask::RealtimeFile(Own(TEXT("unsure")));
            task.Item().file.options.Set(FileScanOption::ScanByHandle, byHandle);
            const std::size_t before = AddedTasks().Size();

            EXPECT_EQ(Scan(task), OXEL_SUCCESS);

            EXPECT_EQ(task.Item().status, Status{0xE00F0013});
            ASSERT_EQ(AddedTasks().Size(), before + 1);
            EXPECT_EQ(AddedTasks().At(before).message.WStringOrEmpty(0x20962), TEXT("\\\\?\\") + Own(TEXT("unsure")));
        }
    }
}

TEST_F(PostScanRoad, ManualScanGetsItsVerdictFromTheRescanOfAFailedCloudQuery) {
    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
    AddFile(Own(TEXT("data\\unsure")));
    Engine().Mark("unsure", {.error = -66, .skyq = {.useTaskManager = 1}});
    StartModule();
    ScanTask task = ScanTask::ManualPath(Own(TEXT("data")));
    BackgroundScan scan(task);
    ASSERT_TRUE(AddedTasks().WaitFor());
    EXPECT_THAT(ActionsTaken(), IsEmpty());

    Engine().Mark("unsure", {.detection = TEXT("Sure")});
    EXPECT_EQ(Scan(ScanTask::Rescan(AddedTasks().At(0))), OXEL_SUCCESS);

    EXPECT_EQ(scan.Result(), OXEL_SUCCESS);
    EXPECT_THAT(ActionsTaken(), ElementsAre(ActionCode::Delete));
    EXPECT_EQ(LastProgress().countedFiles, 1u);
    EXPECT_EQ(LastProgress().addedCount, 1u);
}

TEST_F(PostScanRoad, PendingCloudRescanHoldsBackAllButAnActionThatChangesTheFile) {
    struct Case {
        SkyqRescanMode mode;
        ActionCode decision;
        bool isTaken;
    };
    Config().Set(OXEL_CFG_SKYQ_FEATURE_ENABLE, 1u);
    StartModule();
    for (const Case& each : {Case{SkyqRescanMode::OfflineQueue, ActionCode::Delete, true},
                             Case{SkyqRescanMode::OfflineQueue, ActionCode::DenyAccess, false},
                             Case{SkyqRescanMode::TaskManager, ActionCode::Delete, false}}) {
        Engine().Mark("marked", {.detection = TEXT("Unsure"), .skyq = {.mode = each.mode}});
        ActionManager().Decide(each.decision);
        const std::size_t before = ActionManager().Actions().Size();
        ScanTask task = ScanTask::RealtimeFile(m_markedFile);

        EXPECT_EQ(Scan(task), OXEL_SUCCESS);

        EXPECT_EQ(ActionManager().Actions().Size() - before, each.isTaken ? 1u : 0u);
        EXPECT_EQ(task.Item().status, each.isTaken ? OXEL_ACCESS_BLOCKED : Status{0xE00F0013});
    }
}

TEST_F(PostScanRoad, FileThatCannotBeOpenedIsDeferredButNeverASuccess) {
    Config().Set(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, true);
    Engine().Mark("locked", {.error = KORA_ERR_ACCESS});
    const ScriptedSibling& flow = Script(ID_INTERFACE_REALTIME_FLOW);
    StartModule();
    struct Case {
        const char* name;
        DeviceType device;
        std::uint32_t accessFlags;
        std::uint32_t requestFlags;
        bool isDeferred;
    };
    for (const Case& each : {Case{"local", DeviceType::LocalDisk, 0, 0x10000, true},
                             Case{"remote drive, deferred before", DeviceType::RemoteDrive, 0, 0x10000, false},
                             Case{"remote client", DeviceType::LocalDisk, 0x800, 0, false},
                             Case{"remote client, executable", DeviceType::LocalDisk, 0x2800, 0, true}}) {
        ScanTask task = ScanTask::RealtimeFile(Own(TEXT("locked")));
        task.access.deviceType = each.device;
        task.access.flags = Flags<RawEventFlag>::FromBits(each.accessFlags);
        task.request.uiScanFlags = ScanFlags::FromBits(each.requestFlags);
        const std::size_t before = flow.Count(24133);

        EXPECT_EQ(Scan(task), Status{0xE00F000A}) << each.name;
        EXPECT_EQ(flow.Count(24133) - before, each.isDeferred ? 1u : 0u) << each.name;
    }
}

TEST_F(PostScanRoad, BehaviourMonitorHearsOfTheClientBehindARemoteAccess) {
    Config().Set(OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE, std::uint64_t{1});
    auto& reports = Script(ID_INTERFACE_RAMPART_ENGINE).Record<RampartDetectionReport>(0x20320021, [](auto& report) {
        EXPECT_EQ(report.pwszThreatName, THREAT_NAME);
        EXPECT_EQ(report.ulSubjectPid, REQUESTER_PROCESS_ID);
        EXPECT_EQ(report.bStandalone, 1u);
        return WString(ViewOrEmpty(report.pcwszShareName));
    });
    AddFile(m_markedFile);
    StartModule();

    for (const AccessType access : {AccessType::Create, AccessType::Open}) {
        ScanTask task = ScanTask::RealtimeFile(m_markedFile);
        task.report.accessType = access;
        task.report.fileOptionFlags = FileOptionFlag::RemoteClient;
        task.report.shareName = TEXT("public");
        task.report.shareNameLength = 12;
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    }
    EXPECT_EQ(Scan(ScanTask::ManualPath(m_markedFile)), OXEL_SUCCESS);

    EXPECT_THAT(reports.All(), ElementsAre(TEXT("public"), TEXT("")));
}

TEST_F(PostScanRoad, BlockedStreamIsDeniedWithItsHostAndFolderUntilTheActionIsTaken) {
    Config().Set(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    DenyListLog denied(Script(ID_INTERFACE_LFA));
    auto& duringAction =
        ActionManager().Record<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [&](auto&) { return denied.Take(); });
    StartModule();
    denied.Take();

    EXPECT_EQ(Access(Own(TEXT("a\\clean.txt"))), OXEL_SUCCESS);
    EXPECT_EQ(Access(Own(TEXT("a\\b.txt:marked"))), OXEL_SUCCESS);

    EXPECT_THAT(duringAction.At(0), ElementsAre(DenyLine("+", TEXT("a\\b.txt:marked")), DenyLine("+", TEXT("a\\b.txt")),
                                                DenyLine("+", TEXT("a"))));
    EXPECT_THAT(denied.Take(), ElementsAre(DenyLine("-", TEXT("a")), DenyLine("-", TEXT("a\\b.txt")),
                                           DenyLine("-", TEXT("a\\b.txt:marked"))));

    EXPECT_EQ(Access(TEXT("\\\\server\\share\\marked")), OXEL_SUCCESS);
    EXPECT_THAT(duringAction.At(1), ElementsAre("event +UNC\\server\\share\\marked", "event +UNC\\server\\share"));
}

TEST_F(PostScanRoad, PathsAreTakenOffTheDenyListEvenWhenItWasSwitchedOffMeanwhile) {
    Config().Set(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    DenyListLog denied(Script(ID_INTERFACE_LFA));
    ActionManager().On<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [&](auto&) {
        denied.Take();
        ChangeSetting(OXEL_CFG_EVENT_DENY_LIST_ENABLE, false);
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(Access(Own(TEXT("a\\marked"))), OXEL_SUCCESS);

    EXPECT_THAT(denied.Take(), ElementsAre("event off", DenyLine("-", TEXT("a")), DenyLine("-", TEXT("a\\marked"))));
}

}  // namespace
}  // namespace oxel::test
