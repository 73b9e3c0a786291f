// The rules themselves are tested beside the settings; these tests follow the roads from the exports to them.
#include "platform/abi/module/RealtimeFilter.h"
#include "scanmanager/scan/ScanHandler.h"
#include "standin/kit/Metrics.h"
#include "support/ModuleFixture.h"
#include "support/PathListMessage.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

using SettingsThroughExports = ModuleFixture;

TEST_F(SettingsThroughExports, RealtimeChecksAnswerFromTheLoadedOptionAndFollowItsChanges) {
    // Set before the start, so the first answers come from the option as it was loaded.
    Config().Set(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\Skip")}));
    Config().Set(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, PathListMessage({TEXT("C:\\Trap")}));
    Config().Set(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, false);
    StartModule();
    const RawEvent remoteFolder{.path = TEXT("Z:\\a"), .deviceType = DeviceType{8}, .fileAttributes = 0x10};
    const RemoteDriveQuery query{&remoteFolder};
    uint32_t kind = 0;

    EXPECT_EQ(Call(0x12186, TEXT("C:\\Skip\\a.exe"), &kind), Status{0x200F0002});
    // The check also reports a kind through its output, which is optional: the last call leaves it
    // out.
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(Call(0x12184, &query), Status{0x200F0003});
    EXPECT_EQ(Call(0x12185, &remoteFolder), Status{0x200F0004});
    EXPECT_EQ(Call(0x1217D, TEXT("C:\\Trap\\a.exe")), Status{0x20FF000E});

    // The empty list replaces the old one in the running module, so the path that was excluded
    // above now gets the plain success status.
    ChangeScanOption(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({}));
    EXPECT_EQ(Call(0x12186, TEXT("C:\\Skip\\a.exe")), Status{0x20FF0000});
}

TEST_F(SettingsThroughExports, FileScanHandlerIsGivenItsSettingsAtTheStartAndOnAChange) {
    using Keys = Recording<uint32_t>;
    // Stands in for the file handler and notes the key of each setting update. No scan is run
    // here, so StartScan just fails.
    struct Handler : ScanHandler {
        Handler(PluginInterfaceOrganizer* organizer, std::shared_ptr<Keys> received)
            : ScanHandler(HandlerId::File, organizer), keys(std::move(received)) {}

        Status StartScan(ParamStartScan& /*param*/) override { return OXEL_ERR_FAIL; }
        Status CallFunc(CommandId /*command*/, void* in, void* /*out*/) override {
            keys->Add(static_cast<FileScanSettingUpdate*>(in)->key);
            return OXEL_SUCCESS;
        }

        // Shared with the test, because the handler itself is handed over to the module.
        std::shared_ptr<Keys> keys;
    };
    const auto keys = std::make_shared<Keys>();
    // Set before the start, which is when the module asks for its handlers.
    SetHandlerFactory(ScanType::File, [keys](auto* organizer) { return std::make_unique<Handler>(organizer, keys); });
    Config().Set(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    Config().Set(REALTIME_TRACKING_ID, OXEL_CFG_KORAX_SCAN_BIT_MASK, 1);

    StartModule();
    ChangeSetting(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY, true);

    // The first two keys are the settings made before the start, the third is the change made
    // while running.
    EXPECT_THAT(keys->All(), ElementsAre(0x281002B, 0x10F7002F, 0x2810027));
}

TEST_F(SettingsThroughExports, MetricsReportCountsTheScansThatRan) {
    ScriptHandler(ScanType::File, [](ParamStartScan&) { return OXEL_SUCCESS; });
    StartModule();
    CommandReply reply;
    // Without metrics enabled the report is refused, so they are switched on before the scan that
    // is to be counted.
    EXPECT_EQ(Call(0x21800001, "", &reply), Status{0xE0FF000D});

    standin::EnableMetrics(true);
    ASSERT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("a.exe")))), Status{0x20FF0000});
    ASSERT_EQ(Call(0x21800001, "", &reply), Status{0x20FF0000});

    // Adopt takes over the handle in the reply, so the message is released with the wrapper. The
    // report has 71 entries although only one scan ran.
    EXPECT_EQ(OXEL_DataHandleWrapper::Adopt(reply.message).GetSizeOf(0x160001), 71u);
    EXPECT_EQ(standin::AccumulatedMetrics()["QV_METRICS_SCAN_TYPE_RTS_FILE_SCAN"].count, 1);
}

TEST_F(SettingsThroughExports, ShutdownNotificationAsksForTheBootScan) {
    Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 1u);
    Config().Set(REALTIME_TRACKING_ID, OXEL_CFG_SCMGR_SCAN_BOOT_SECTOR_AT_SHUTDOWN, true);
    // Scripted before the start so that the commands sent to this sibling are recorded.
    ScriptedSibling& flow = Script(ID_INTERFACE_MANUAL_SCAN_FLOW);
    StartModule();

    // This status proves little, as the module gives the same one when it is not even loaded. The
    // command recorded below is the real evidence.
    EXPECT_EQ(Notify(Notification{4117}), Status{0x60FF0013});

    EXPECT_THAT(flow.Commands(), ElementsAre(24106));
}

}  // namespace
}  // namespace oxel::test
