// The commands of the file scan handler that the scan manager sends for itself.
#include "filescan/FileScanHandler.h"

#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "support/Fixture.h"
#include "support/siblings/DenyListLog.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using FileScanCommands = Fixture;

// The update holds the address of the by-value parameter `on`, which lives only until this
// function returns. The pointer is therefore good for this one synchronous call and must not be
// kept.
Status Switch(FileScanHandler& handler, std::uint32_t key, bool on) {
    FileScanSettingUpdate update{key, &on};
    return handler.CallFunc(24108, &update, nullptr);
}

TEST_F(FileScanCommands, RefusesWhatItCannotUse) {
    FileScanHandler handler(Organizer());
    for (const CommandId command : {24108, 24109, 74108}) {
        EXPECT_EQ(handler.CallFunc(command, nullptr, nullptr), Status{0xE0FF0007});
    }
    // For key 1, command 24110 is refused with 0xE0FF0002, while 24109 succeeds even though the
    // value is null.
    FileScanSettingUpdate unknownKey{1, nullptr};
    EXPECT_EQ(handler.CallFunc(24110, &unknownKey, nullptr), Status{0xE0FF0002});
    EXPECT_EQ(handler.CallFunc(24109, &unknownKey, nullptr), OXEL_SUCCESS);
    // With these keys the value does matter, so a null one is refused with 0xE0FF0007.
    for (const auto& [command, key] : {std::pair{24108u, 0x2810027u}, std::pair{24108u, 0x281002Bu},
                                       std::pair{24109u, 0x10F7002Fu}, std::pair{24109u, 0x10F1002Eu}}) {
        FileScanSettingUpdate noValue{key, nullptr};
        EXPECT_EQ(handler.CallFunc(command, &noValue, nullptr), Status{0xE0FF0007}) << std::hex << key;
    }
    EXPECT_EQ(Switch(handler, 0x281002B, false), Status{0xE0FF0010}) << "There is no raw file access to tell.";
}

TEST_F(FileScanCommands, ItemOfAnotherKindOfRequestIsNotScanned) {
    FileScanHandler handler(Organizer());
    TaskRecord task;
    ScanControl control;
    control.task = &task;
    // The item is a file but the request is a realtime memory one. The command must leave it alone
    // and still report success.
    control.kind = RequestKind::RealtimeMemory;
    ScanData item;
    item.type = ScanType::File;
    const WString path = Own(TEXT("a.exe"));
    item.locator = path.c_str();
    ParamStartScan param{.control = &control, .item = &item};

    EXPECT_EQ(handler.CallFunc(74108, &param, nullptr), OXEL_SUCCESS) << "Without an engine, a scan would have failed.";
    EXPECT_EQ(param.skyqFailedPaths, nullptr);
}

TEST_F(FileScanCommands, OnlySwitchingOffIsSentOnAndAsynchronousActionsLockTheEventList) {
    DenyListLog sent(Script(ID_INTERFACE_LFA));
    std::optional<FileScanHandler> handler(Organizer());

    for (const std::uint32_t key : {0x281002B, 0x2810027}) {
        EXPECT_EQ(Switch(*handler, key, true), OXEL_SUCCESS);
        EXPECT_THAT(sent.Take(), IsEmpty());
        EXPECT_EQ(Switch(*handler, key, false), OXEL_SUCCESS);
        EXPECT_THAT(sent.Take(), ElementsAre(key == 0x281002B ? "event off" : "async off"));
    }

    // Both calls return 0xE0FF0007, yet one "async off" is recorded across the two. The returned
    // status alone does not tell whether something was sent.
    g_cSCMGSystemConfig.asyncScanActionEnabled = true;
    EXPECT_EQ(Switch(*handler, 0x281002B, false), Status{0xE0FF0007});
    EXPECT_EQ(Switch(*handler, 0x2810027, false), Status{0xE0FF0007});
    g_cSCMGSystemConfig.asyncScanActionEnabled = false;
    EXPECT_THAT(sent.Take(), ElementsAre("async off"));

    // The handler sits in an optional so that it can be destroyed while `sent` still records. Its
    // end sends both switches off, the asynchronous one first, although they were sent before.
    handler.reset();
    EXPECT_THAT(sent.Take(), ElementsAre("async off", "event off"));
}

}  // namespace
}  // namespace oxel::test
