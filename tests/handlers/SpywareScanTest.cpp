/*
 * Runs spyware scans end to end against a scripted engine. ScanWith puts a handler behind the
 * engine's scan command, and from inside that command a test sends findings, backups, clean
 * results and progress, as an engine at work would. The assertions then read the far side: the
 * action manager's records, the progress record, the log and the commands the engine received. The
 * module is already running when a test body starts, so settings and scripted answers are put in
 * place between that start and the scan.
 */
#include <functional>
#include <utility>

#include "support/handlers/SpywareFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

class SpywareScan : public SpywareFixture {
protected:
    SpywareScan() { StartModule(); }

    /// The engine's scan sends `events`, and succeeds.
    Status ScanWith(const std::function<void()>& events, ScanTask task = ScanTask::Manual(ScanType::Spyware)) {
        // The handler keeps `events` by reference, so it may run only while this call lasts. A
        // test that scans again with events has to come through ScanWith again.
        Pelo().On<PeloScanRequest>(PELO_SCAN, [&](PeloScanRequest& request) {
            // Copied before the events are sent, so that a test can look at the request's flags
            // after the scan has returned.
            m_request = request;
            events();
            return OXEL_SUCCESS;
        });
        return Scan(task);
    }

    PeloScanRequest m_request;
};

TEST_F(SpywareScan, ItemsReachTheActionManagerGroupedByThreat) {
    const WString file = MakeFile(Own(TEXT("spy.dll")));
    const WString backup = Own(TEXT("backup.bin"));
    auto& counts = ActionManager().Record<KoraActionRequest>(NOTIFY_ID_DO_ACTION, [](auto& in) { return in.count; });
    // The items go out as Spy_B, Spy_A, Spy_B and come back as one request per threat in name
    // order: Spy_A with one record, then Spy_B with two, hence the counts 1 and 2.
    const auto events = [&] {
        Send(2, ItemOf(TEXT("Spy_B"), 10, file));
        Send(2, ItemOf(TEXT("Spy_A"), 14, TEXT("spy.exe")));
        Send(2, ItemOf(TEXT("Spy_B"), 11, TEXT("HKLM\\Spy")));
        // A backup names a threat and no item. It must turn up at Spy_B's file, while Spy_A's
        // backup path stays empty.
        Send(1000, PeloBackupItem{backup.c_str(), TEXT("Spy_B")});
        // Two results arrive for the same key and the first one stands, so 0x200C0001 is expected
        // below. The third result belongs to a threat that was not found; it must add no record,
        // which keeps addedCount at 3.
        Send(1001, ItemOf(TEXT("Spy_B"), 11, TEXT("HKLM\\Spy"), Status{0x200C0001}));
        Send(1001, ItemOf(TEXT("Spy_B"), 11, TEXT("HKLM\\Spy"), Status{0xE00C0002}));
        Send(1001, ItemOf(TEXT("Never_Found"), 11, TEXT("HKLM\\Other")));
    };
    EXPECT_EQ(ScanWith(events), OXEL_SUCCESS);

    EXPECT_THAT(counts.All(), ElementsAre(1, 2));
    EXPECT_EQ(LastProgress().addedCount, 3u);
    const std::vector<SeenAction> seen = ActionManager().Actions().All();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, TEXT("Spy_A"));
    EXPECT_EQ(seen[0].backupPath, TEXT(""));
    EXPECT_EQ(seen[1].path, file);
    EXPECT_EQ(seen[1].backupPath, backup);
    // The file really exists on disk, so a modification time can be read for it. No clean result
    // was sent for it, so its result keeps the default status.
    EXPECT_NE(seen[1].record.tFileModificationTime, 0);
    EXPECT_EQ(seen[1].record.result.nActionResult, Status{});

    const KoraScanParameter& key = seen[2].record;
    EXPECT_EQ(key.threat.type, ThreatType{101});
    EXPECT_EQ(key.resource.nType, ResourceType{3});
    EXPECT_EQ(key.result.nActionResult, Status{0x200C0001});
    EXPECT_EQ(key.result.flags.Bits(), 1u);
    EXPECT_EQ(key.raw_result.itemSize, 3960u);
    EXPECT_EQ(key.raw_result.detection_info.nBuildNo, 4008u);
    // The version's parts fill the five places from the front, and the places without a part stay
    // 0.
    EXPECT_THAT(key.raw_result.detection_info.patterns, ElementsAre(14, 17, 0, 0, 0));
}

TEST_F(SpywareScan, OnlyTheCookieActionDecidesACookiesResult) {
    constexpr Status CLEAN_FAILED{0xE00C0002};
    const struct {
        std::int32_t spyware;
        std::int32_t cookie;
        Status keyResult;
        // An action of 3 lets the engine's failure through, and 0 or 10 turns it into success. In
        // {3, 0} the key therefore fails and the cookie succeeds; {0, 3} is the reverse.
        Status cookieResult;
    } cases[] = {
        {3, 0, CLEAN_FAILED, OXEL_SUCCESS}, {0, 3, OXEL_SUCCESS, CLEAN_FAILED}, {10, 10, OXEL_SUCCESS, OXEL_SUCCESS}};
    for (const auto& each : cases) {
        SetActions(each.spyware, each.cookie);
        // The action manager's record grows from case to case, so the two actions of this case are
        // found from the size before its scan.
        const std::size_t first = ActionManager().Actions().Size();
        const auto events = [&] {
            // Both items report a failed clean in every case, so a success below can come only
            // from the configured action.
            Send(2, ItemOf(TEXT("Spy"), 11, TEXT("key"), CLEAN_FAILED));
            Send(2, ItemOf(TEXT("Spy"), 12, TEXT("cookie"), CLEAN_FAILED));
        };
        EXPECT_EQ(ScanWith(events), OXEL_SUCCESS);
        EXPECT_EQ(m_request.cleanSpyware, each.spyware == 3);
        EXPECT_EQ(m_request.cleanCookies, each.cookie == 3);
        EXPECT_EQ(ActionManager().Actions().At(first).record.result.nActionResult, each.keyResult);
        const ActionResult cookie = ActionManager().Actions().At(first + 1).record.result;
        EXPECT_EQ(cookie.nAction, ActionCode{each.cookie});
        EXPECT_EQ(cookie.nActionResult, each.cookieResult);
    }
}

TEST_F(SpywareScan, ActiveActionIsAskedOfTheVirusScanEngine) {
    Config().Set(OXEL_CFG_ACTIVE_ACTION_FLAG, true);
    EXPECT_EQ(ScanWith([] {}), OXEL_SUCCESS);
    // The table is asked of Engine(), and the exact list for Pelo() proves that no further command
    // went there.
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_GET_ACTIVE_ACTION_TABLE), 2u);
    EXPECT_THAT(Pelo().Commands(), ElementsAre(0, 5, 2, 1));
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);
}

TEST_F(SpywareScan, ProgressFollowsTheEnginesStages) {
    const auto events = [&] {
        for (int stage = 0; stage < 3; ++stage) {
            SendProgress(3);
        }
        SendProgress(1, 11, 0);
        SendProgress(1, 30, 50);
        // The wait comes first because the record may lag behind the message. A failed ASSERT
        // leaves only this lambda, so the scan still ends and its status is still checked.
        ASSERT_TRUE(WaitForProgress(TEXT("Unknown")));
        // Integer arithmetic: 449955 / 100 gives 4499.
        EXPECT_EQ(LastProgress().progress, 9999 * 45 / 100);
    };
    EXPECT_EQ(ScanWith(events), OXEL_SUCCESS);
}

TEST_F(SpywareScan, NeitherMissingProgressNorBadVersionsLoseAFinding) {
    SetVersion(PELO_GET_ENGINE_INFO, TEXT("6.2"));
    SetVersion(PELO_GET_PATTERN_INFO, TEXT("14.x"));
    const auto events = [&] {
        // Progress is sent ahead of the finding, so that trouble in handling it would show as a
        // lost finding.
        SendProgress(1, 10, 50);
        Send(2, ItemOf(TEXT("Spy"), 11, TEXT("key")));
    };
    EXPECT_EQ(ScanWith(events, ScanTask::Realtime(ScanType::Spyware)), OXEL_SUCCESS);
    const DetectionInfo info = ActionManager().Actions().At(0).record.raw_result.detection_info;
    // The engine's "6.2" leaves nMajor at 0 although its first part is a number. The pattern's
    // "14.x" is taken part by part: 14 is kept, and x is logged and becomes 0.
    EXPECT_EQ(info.nMajor, 0u);
    EXPECT_THAT(info.patterns, ElementsAre(14, 0, 0, 0, 0));
    EXPECT_TRUE(Log().Contains("boost::lexical_cast<unsigned __int32>(x) Fail. Exception: ", 3));
}

TEST_F(SpywareScan, StopReachesTheEngineAndKeepsWhatWasFound) {
    const auto events = [&] {
        Send(2, ItemOf(TEXT("Spy"), 11, TEXT("key")));
        // The stop comes while the engine's scan command is still running. That command goes on to
        // return success, so the status expected below stems from the stop and not from the
        // engine.
        EXPECT_EQ(StopScan(), OXEL_SUCCESS);
    };
    EXPECT_EQ(ScanWith(events), Status{0x20180015});
    EXPECT_EQ(Pelo().Count(8), 1u);
    EXPECT_EQ(ActionManager().Actions().Size(), 1u);
}

TEST_F(SpywareScan, FailuresAreReturnedAndTheContextReleased) {
    // The commands fail from the last step back to the first, so that a failure scripted in an
    // earlier round cannot come before the one under test. Adding the command to the status makes
    // the four results distinct.
    for (const CommandId command :
         {PELO_RELEASE_SCAN_CONTEXT, PELO_SCAN, PELO_SET_SCAN_CALLBACK, PELO_INIT_SCAN_CONTEXT}) {
        Pelo().Answer(command, Status{0xE00C0100 + command});
        EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Spyware)), Status{0xE00C0100 + command});
    }
    // Four scans, three releases: a failed release, scan or callback setting comes after the
    // context was made, but a failed initialization leaves nothing to release.
    EXPECT_EQ(Pelo().Count(PELO_RELEASE_SCAN_CONTEXT), 3u);

    Organizer()->Remove(ID_INTERFACE_PELO_ENGINE);
    // An engine that is not registered is no error: the scan has nothing to do and succeeds.
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Spyware)), OXEL_SUCCESS);
}

}  // namespace
}  // namespace oxel::test
