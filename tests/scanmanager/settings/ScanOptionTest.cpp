#include <filesystem>
#include <thread>

#include "SettingsFixture.h"
#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/scan/ScanBootVirus.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::string_view PRODUCT_CONTEXT = "00000003-0000-0000-0000-00000000000A";
constexpr WStringView BCD_PATTERN = TEXT("Volume{*}\\EFI\\Microsoft\\Boot\\BCD*");

class ScanOptionTest : public SettingsFixture {
protected:
    ScanOption Load(bool manual = true) {
        ScanRequestHeader header;
        SetFieldText(header.ContextId, PRODUCT_CONTEXT);
        ScanOption option;
        LoadConfiguration(Organizer(), header, option, manual);
        return option;
    }

    /// Sets a key of a context and delivers its change event.
    void Change(std::string_view context, uint32_t key, const auto& value) {
        Config().Set(context, key, value);
        EXPECT_EQ(ReloadScanOption(targets, Config().ChangeMessage(context, {key})), Status{0x20FF0000});
    }

    static ScanOption Realtime() { return *ReadRealtimeScanOption(); }
};

TEST_F(ScanOptionTest, LoadsTheSwitchesOfItsOwnContext) {
    Config().Set(REALTIME_CONTEXT, OXEL_CFG_SCMGR_SCAN_OFFLINE_FILE, false);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_SCAN_SPARSE_FILE, false);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_FLAG_12810004, false);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE, true);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE, 2u);

    const ScanOption option = Load();

    EXPECT_EQ(option.skipAttributes, 0x210u);
    EXPECT_FALSE(option.scanAlternateDataStreams);
    EXPECT_TRUE(option.bConfigFileMappingSize);
    EXPECT_EQ(option.ui32OpenEncryptedFileLfaType, 2u);
    EXPECT_FALSE(option.scanNetworkDriveOnExecute) << "a missing key leaves the default, not the placeholder";
    EXPECT_TRUE(Log().Contains("scan option (0x5), ctx: (00000003-0000-0000-0000-00000000000A) reloaded success"));
    EXPECT_TRUE(Log().Contains("Fail to load scan option (0x6), ctx: (00000003-"));
}

TEST_F(ScanOptionTest, NormalisesListEntries) {
    const auto folders = PathListMessage({TEXT("C:\\Gone"), TEXT("C:\\Te?p"), TEXT(""), TEXT("C:\\All\\*")});
    const auto files = PathListMessage({TEXT("setup.exe"), TEXT("C:\\Gone\\a.exe")});
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, folders);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST_2, PathListMessage({TEXT("C:\\Second\\")}));
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, files);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST_2, PathListMessage({TEXT("bare.exe")}));

    const Exclusions lists = Load().exclusions;

    EXPECT_THAT(lists.folders,
                ElementsAre(TEXT("C:\\Gone\\"), TEXT("C:\\Te?p\\*"), TEXT("C:\\All\\*"), TEXT("C:\\Second\\")));
    EXPECT_THAT(lists.files, ElementsAre(TEXT("*\\setup.exe"), TEXT("C:\\Gone\\a.exe"), TEXT("bare.exe"), BCD_PATTERN));
}

TEST_F(ScanOptionTest, ExistingFolderIsListedInBothFormsAndExcludesNoLongerName) {
    const WString folder = Root() + TEXT("Data");  // On Windows its parent has a short name of its own.
    std::filesystem::create_directories(HostPathOf(folder));
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({folder}));

    const Exclusions lists = Load().exclusions;

    EXPECT_EQ(lists.folders.size(), 2u);
    EXPECT_EQ(lists.FirstMatch(ToLower(folder + TEXT("\\a.exe"))), ExclusionKind{3});
    EXPECT_EQ(lists.FirstMatch(folder + TEXT("base\\a.exe")), ExclusionKind{0});
}

TEST_F(ScanOptionTest, ListThatOverstatesItsCountGivesWhatItHolds) {
    OXEL_DataHandleWrapper list = PathListMessage({TEXT("a.exe")});
    ASSERT_EQ(list.Erase(0x20A38), Status{0x20FF0000});
    list.PutUInt32(0x20A38, 0xFFFFFFFF);
    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, list);

    EXPECT_THAT(Load().exclusions.files, ElementsAre(TEXT("*\\a.exe")));
}

TEST_F(ScanOptionTest, SizeLimitOfTwoGibibytesOrMoreMeansNoLimit) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {1, 0x100000}, {0, 0x7FFFFFFF}, {2047, 0x7FF00000}, {2048, 0x7FFFFFFF}, {4097, 0x7FFFFFFF}};
    for (const auto& [mebibytes, bytes] : cases) {
        Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, mebibytes);
        Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, mebibytes);
        EXPECT_EQ(Load().maxFileScanSize, bytes) << mebibytes;
        EXPECT_EQ(Realtime().maxFileScanSize, bytes) << mebibytes;
    }
}

TEST_F(ScanOptionTest, MappingSizeFallsBackByTheKindOfContext) {
    EXPECT_EQ(Load(true).ui32FileMappingSize, 0xA00000u);

    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE, 0x7FFu);
    EXPECT_EQ(Load(true).ui32FileMappingSize, 0xA00000u);
    EXPECT_EQ(Load(false).ui32FileMappingSize, 0x300000u);

    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE, 0x800u);
    EXPECT_EQ(Realtime().ui32FileMappingSize, 0x800u);
    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST, WString(TEXT("txt")));
    EXPECT_EQ(Realtime().ui32FileMappingSize, 0x300000u) << "a change without the size resets it";
}

TEST_F(ScanOptionTest, FailedExchangeLeavesTheOptionUntouched) {
    Script(ID_INTERFACE_CONFIG_MANAGER).AnswerOthers(Status{0xE0FF0001});

    EXPECT_EQ(Load(true).ui32FileMappingSize, 0x300000u);
    EXPECT_EQ(PostLoadScanOption(targets), Status{0xE0FF0001});
    EXPECT_THAT(handler.updates, IsEmpty());
}

TEST_F(ScanOptionTest, RealtimeChangeReplacesOneListAndKeepsItsTwin) {
    Config().Set(REALTIME_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\One")}));
    Config().Set(REALTIME_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST_2, PathListMessage({TEXT("C:\\Two")}));
    LoadRealtimeScanOption(Organizer());

    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({}));
    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, PathListMessage({TEXT("a.exe")}));

    EXPECT_THAT(Realtime().exclusions.folders, ElementsAre(TEXT("C:\\Two\\")));
    EXPECT_THAT(Realtime().exclusions.files, ElementsAre(TEXT("*\\a.exe"), BCD_PATTERN));
    EXPECT_THAT(postedEvents.All(), ElementsAre(0x5002D000, 0x5002D000));
}

TEST_F(ScanOptionTest, KoraxSettingsGoToTheFileScanHandler) {
    Config().Set(REALTIME_CONTEXT, OXEL_CFG_KORAX_SCAN_BIT_MASK, 5);
    EXPECT_EQ(PostLoadScanOption(targets), Status{0x20FF0000});
    Change(REALTIME_CONTEXT, OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, true);

    using Update = SettingListener::Update;
    EXPECT_THAT(handler.updates, ElementsAre(Update(24109, 0x10F7002F, 5), Update(24109, 0x10F1002E, 1)));
    EXPECT_TRUE(Log().Contains("PostLoadScanOption: Failed to query OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE", 3));
}

TEST_F(ScanOptionTest, ChangeOfAManualContextIsQueriedAfreshAndCached) {
    ScanOption cached;
    EXPECT_EQ(GetScanOptionFromCtx(PRODUCT_CONTEXT, cached), Status{0xE0FF000F});

    Config().Set(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, 1u);
    Change(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, false);

    ASSERT_EQ(GetScanOptionFromCtx(PRODUCT_CONTEXT, cached), Status{0x20FF0000});
    EXPECT_EQ(cached.maxFileScanSize, 0x100000);
    EXPECT_FALSE(cached.scanNetworkDrive);
    EXPECT_TRUE(Realtime().scanNetworkDrive);

    Change("00000002-0002-0000-0000-000000000001", OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, false);
    cfg.rclkScanCacheEnabled = false;
    Change(PRODUCT_CONTEXT, OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, true);
    ASSERT_EQ(GetScanOptionFromCtx(PRODUCT_CONTEXT, cached), Status{0x20FF0000});
    EXPECT_TRUE(cached.scanNetworkDrive);
    EXPECT_THAT(postedEvents.All(), ElementsAre(0x30028001)) << "only a product context, and only with the cache on";
}

TEST_F(ScanOptionTest, ReadersNeverSeeHalfAChange) {
    std::atomic<int> mixes = 0;
    std::vector<std::jthread> readers;
    for (int reader = 0; reader < 3; ++reader) {
        readers.emplace_back([&](const std::stop_token& stop) {
            for (; !stop.stop_requested(); std::this_thread::yield()) {
                const auto option = ReadRealtimeScanOption();
                mixes += option->exclusions.folders != option->snaregateFolders ? 1 : 0;
            }
        });
    }
    const std::vector<uint32_t> keys{OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST};
    for (size_t round = 1; round <= 50; ++round) {
        for (const uint32_t key : keys) {
            Config().Set(REALTIME_CONTEXT, key, PathListMessage({TEXT("Q:\\") + WString(round, TEXT('a'))}));
        }
        EXPECT_EQ(ReloadScanOption(targets, Config().ChangeMessage(REALTIME_CONTEXT, keys)), Status{0x20FF0000});
    }
    readers.clear();
    EXPECT_EQ(mixes, 0);
}

TEST_F(ScanOptionTest, BootSectorsAreScannedAtShutdownOnlyWithBothSwitchesOn) {
    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_SCAN_BOOT_SECTOR_AT_SHUTDOWN, true);
    EXPECT_EQ(ScanBootVirus(Organizer()), Status{0x20FF0000});
    cfg.realtimeFeatureEnabled = true;
    EXPECT_EQ(ScanBootVirus(Organizer()), Status{0xE0FF0001}) << "there is no manual-scan flow yet";

    Script(ID_INTERFACE_MANUAL_SCAN_FLOW).On<TaskRecord>(24106, [](const TaskRecord& task) {
        EXPECT_EQ(task.command, 24106u);
        EXPECT_EQ(task.TrackingId(), REALTIME_CONTEXT);
        EXPECT_EQ(task.message.Int32Or(0x209C6), 7);
        EXPECT_EQ(task.message.Int32Or(0x209C5), 8);
        EXPECT_EQ(task.message.Int32Or(0x209C7), 1);
        return Status{0xE018000B};
    });
    EXPECT_EQ(ScanBootVirus(Organizer()), Status{0xE018000B});

    Change(REALTIME_CONTEXT, OXEL_CFG_SCMGR_SCAN_BOOT_SECTOR_AT_SHUTDOWN, false);
    EXPECT_EQ(ScanBootVirus(Organizer()), Status{0x20FF0000});
}

}  // namespace
}  // namespace oxel::test
