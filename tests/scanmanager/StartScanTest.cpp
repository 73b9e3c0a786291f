// How a request's items reach their handlers.
#include <gmock/gmock.h>

#include "scanmanager/ScanManager.h"
#include "standin/kit/Metrics.h"
#include "support/ModuleFixture.h"

namespace oxel::test {
namespace {

using StartScan = ModuleFixture;

// The scripted handler does the comparing itself, because the parameter it receives is where the
// request's fields must turn up. What it changes, 99 as its output and one cache entry, is looked
// at after Scan returns: the output has to reach the request, and the entry has to be gone.
TEST_F(StartScan, ARealtimeItemComesWithItsSiblingsAndWithoutManualState) {
    Script(ID_INTERFACE_KORAX);
    ScanTask task = ScanTask::RealtimeFile(Own(TEXT("a.exe")));
    PassThroughRecord passThrough;
    task.request.passThrough = &passThrough;
    task.request.userToken = 77;
    // Deferred has to arrive in the control block as the bits 0x10000, which the handler compares
    // below.
    task.request.uiScanFlags = ScanFlag::Deferred;

    ScriptHandler(ScanType::File, [&](ParamStartScan& param) {
        EXPECT_EQ(param.item, &task.Item());
        EXPECT_EQ(&param.Task(), &task.task);
        EXPECT_EQ(param.control->uiScanFlags.Bits(), 0x10000u);
        EXPECT_EQ(param.passThrough, &passThrough);
        EXPECT_EQ(param.userToken, 77u);
        EXPECT_TRUE(param.korax->IsAcquired());
        EXPECT_FALSE(param.engine->IsAcquired());
        EXPECT_FALSE(param.scanOption || param.control->runState || param.control->progress);
        param.handlerOutput = 99;
        // The key is spelled exactly as in the lookup after the scan, so a miss there means that
        // the entry was removed, not that the two differ in case.
        g_pScanManager->SnakeCache().Insert(TEXT("c:\\a.exe"));
        return OXEL_KORA_CLEANED;
    });
    StartModule();

    EXPECT_EQ(Scan(task), OXEL_KORA_CLEANED);
    EXPECT_EQ(task.request.handlerOutput, 99u);
    EXPECT_FALSE(g_pScanManager->SnakeCache().Contains(TEXT("c:\\a.exe")));
}

// The result is the status of the last item the walk reached. {0x2, 0x1} calls both handlers and
// gives 0x20FF0000, so the earlier 0xE0FF0008 does not show in it; {0x1, 0x4, 0x1} gives
// 0x20180015 after two calls, since the answer of 0x4 keeps the third item from running.
TEST_F(StartScan, TheWalkEndsAtAStopOrAnUnknownTypeButNotAtAFailure) {
    int calls = 0;
    const auto answer = [&](ScanType type, std::uint32_t status) {
        // The status is captured by value because the parameter is gone by the time the handler
        // runs, and the counter by reference because the handlers share it. The comma expression
        // counts the call before it builds the status.
        ScriptHandler(type, [&calls, status](auto&) { return ++calls, Status{status}; });
    };
    answer(ScanType{0x1}, 0x20FF0000);
    answer(ScanType{0x2}, 0xE0FF0008);
    answer(ScanType{0x4}, 0x20180015);
    answer(ScanType{0x1000}, 0xE0FF0007);
    answer(ScanType{0x20}, 0xA0180001);
    // A type with a null factory is known but yields no handler: {0x8} gives 0xE0FF0007 without a
    // call, and {0x8, 0x1} still goes on to 0x1. An unknown type such as 0x80 ends the walk with
    // 0xE0180011, and so does 0x3, which joins the bits of two known types in one item.
    SetHandlerFactory(ScanType{0x8}, nullptr);
    StartModule();

    const struct {
        std::vector<std::uint32_t> types;
        std::uint32_t result;
        int calls;
    } cases[] = {
        {{0x2, 0x1}, 0x20FF0000, 2},      {{0x1, 0x1000}, 0xE0FF0007, 2},
        {{0x1, 0x4, 0x1}, 0x20180015, 2}, {{0x1, 0x80, 0x1}, 0xE0180011, 1},
        {{0x3}, 0xE0180011, 0},           {{0}, 0xE0180011, 0},
        {{0x2000}, 0xE0180011, 0},        {{0x8}, 0xE0FF0007, 0},
        {{0x8, 0x1}, 0x20FF0000, 1},      {{}, 0xE0FF0007, 0},
        {{0x20}, 0xA0180001, 1},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(testing::PrintToString(expected.types));
        ScanTask task = ScanTask::Manual();
        for (const std::uint32_t type : expected.types) {
            task.Add(ScanType{type});
        }
        // The handlers add to one counter across the cases, so it has to start from zero for each.
        calls = 0;
        EXPECT_EQ(Scan(task), Status{expected.result});
        EXPECT_EQ(calls, expected.calls);
    }
    // The count spans all eleven cases, so the 0xE0FF0007 from the handler of 0x1000 and the
    // 0xA0180001 from that of 0x20 add no such line to the one for 0x2.
    EXPECT_EQ(Log().Count("Fail to call start scan of scan handler"), 1u);
    EXPECT_TRUE(Log().Contains("scan handler 0x2 !! Error code: 0xe0ff0008 (File may not exist!)", 3));
}

// In the table a scan is throttled when it has kind 1, no command and the default tracking id;
// another kind, a command or the other id is enough to prevent it. The helper's log line serves as
// the sign of throttling.
TEST_F(StartScan, EachScanCountsInTheRowOfItsTypeAndKindAndOnlyATaskOfItsOwnIsThrottled) {
    constexpr std::uint32_t TYPES[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x100, 0x200, 0x400, 0x800, 0x1000};
    for (const std::uint32_t type : TYPES) {
        ScriptHandler(ScanType{type}, [](auto&) { return OXEL_SUCCESS; });
    }
    StartModule();
    standin::EnableMetrics(true);

    const struct {
        std::uint32_t kind;
        std::uint32_t type;
        CommandId command = 0;
        std::string_view trackingId = TRACKING_ID;
        bool throttled = false;
    } cases[] = {
        {2, 0x10},
        {3, 0x10},
        {1, 0x10, 0, TRACKING_ID, true},
        {1, 0x10, 0x1E4C1},
        {1, 0x10, 0x1E4C2},
        {1, 0x10, 0, "00000002-0006-0000-0000-000000000001"},
        {2, 0x1000},
        {3, 0x1000},
        {1, 0x1000, 0, TRACKING_ID, true},
        {1, 0x1, 0, TRACKING_ID, true},
        {2, 0x2},
        {1, 0x4, 0x1E4C1},
        {2, 0x8},
        {1, 0x20, 0, TRACKING_ID, true},
        {2, 0x40},
        {3, 0x100},
        {2, 0x200},
        {1, 0x400, 0x1E4C2},
        {2, 0x800},
    };
    for (const auto& scan : cases) {
        SCOPED_TRACE(testing::Message() << scan.kind << " " << scan.type << " " << scan.command);
        ScanTask task = ScanTask::Manual(ScanType{scan.type}, scan.trackingId);
        task.request.kind = RequestKind{scan.kind};
        task.task.command = scan.command;
        // The log grows over the cases, so the earlier count is subtracted to leave the lines of
        // this scan.
        const std::size_t throttledBefore = Log().Count("CSmartSleepHelper::IncreaseAndResume");
        EXPECT_EQ(Scan(task), Status{0x20FF0000});
        EXPECT_EQ(Log().Count("CSmartSleepHelper::IncreaseAndResume") - throttledBefore, scan.throttled ? 1u : 0u);
    }
    CommandReply reply;
    ASSERT_EQ(Call(0x21800001, "", &reply), Status{0x20FF0000});
    const OXEL_DataHandleWrapper report = OXEL_DataHandleWrapper::Adopt(reply.message);

    std::map<std::string, std::int64_t> counted;
    for (const auto& [name, row] : standin::AccumulatedMetrics()) {
        // Rows that stayed at zero are dropped, so the comparison below lists just what was
        // counted, and an unexpected count appears as an extra element.
        if (name.starts_with("QV_METRICS_SCAN_TYPE_") && row.count != 0) {
            counted[name] = row.count;
        }
    }
    // ElementsAre wants exactly these rows in this order, and the map sorts them by name, so a new
    // row belongs at its alphabetical place. The nineteen scans add up to seventeen: fifteen rows
    // with one and one row with two.
    EXPECT_THAT(counted, testing::ElementsAre(testing::Pair("QV_METRICS_SCAN_TYPE_AMSI_FILE_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_BOOT_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_COBRA_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_MANUAL_FILE_SCAN", 2),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_MANUAL_PROCESS_MEMORY_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_MEMORY_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_OFFLINE_RESCAN_FILE_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_POLICY_ENFORCEMENT", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_PROCESS_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_RESCAN_FILE_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_RTS_FILE_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_RTS_PROCESS_MEMORY_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_SPYWARE_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_TROJAN_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_VIPER_SCAN", 1),
                                              testing::Pair("QV_METRICS_SCAN_TYPE_VULUNERABILITY_ASSESSMENT", 1)));
}

}  // namespace
}  // namespace oxel::test
