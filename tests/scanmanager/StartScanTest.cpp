// How a request's items reach their handlers.
#include <gmock/gmock.h>

#include "scanmanager/ScanManager.h"
#include "support/ModuleFixture.h"

namespace oxel::test {
namespace {

using StartScan = ModuleFixture;

TEST_F(StartScan, ARealtimeItemComesWithItsSiblingsAndWithoutManualState) {
    Script(ID_INTERFACE_KORAX);
    ScanTask task = ScanTask::RealtimeFile(TEXT("C:\\a.exe"));
    PassThroughRecord passThrough;
    task.request.passThrough = &passThrough;
    task.request.userToken = 77;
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
        g_pScanManager->SnakeCache().Insert(TEXT("c:\\a.exe"));
        return OXEL_KORA_CLEANED;
    });
    StartModule();

    EXPECT_EQ(Scan(task), OXEL_KORA_CLEANED);
    EXPECT_EQ(task.request.handlerOutput, 99u);
    EXPECT_FALSE(g_pScanManager->SnakeCache().Contains(TEXT("c:\\a.exe")));
}

TEST_F(StartScan, TheWalkEndsAtAStopOrAnUnknownTypeButNotAtAFailure) {
    int calls = 0;
    const auto answer = [&](ScanType type, std::uint32_t status) {
        ScriptHandler(type, [&calls, status](auto&) { return ++calls, Status{status}; });
    };
    answer(ScanType{0x1}, 0x20FF0000);
    answer(ScanType{0x2}, 0xE0FF0008);
    answer(ScanType{0x4}, 0x20180015);
    answer(ScanType{0x1000}, 0xE0FF0007);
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
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(testing::PrintToString(expected.types));
        ScanTask task = ScanTask::Manual();
        for (const std::uint32_t type : expected.types) {
            task.Add(ScanType{type});
        }
        calls = 0;
        EXPECT_EQ(Scan(task), Status{expected.result});
        EXPECT_EQ(calls, expected.calls);
    }
    EXPECT_EQ(Log().Count("Fail to call start scan of scan handler"), 1u);
    EXPECT_TRUE(Log().Contains("scan handler 0x2 !! Error code: 0xe0ff0008 (File may not exist!)", 3));
}

}  // namespace
}  // namespace oxel::test
