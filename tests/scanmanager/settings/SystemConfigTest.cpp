#include "scanmanager/settings/SystemConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SettingsFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class SystemConfigTest : public SettingsFixture {
protected:
    Status Load() {
        return LoadSystemConfig(targets, [](OXEL_DataHandleWrapper&) {});
    }

    /// Sets a key and delivers its change event.
    void Change(uint32_t key, const auto& value) {
        Config().Set(key, value);
        EXPECT_EQ(SystemConfigChange(targets, Config().ChangeMessage({key})), Status{0x20FF0000});
    }
};

TEST_F(SystemConfigTest, AsksForAllKeysInOneBatchWithTheirDeclaredTypes) {
    std::map<uint32_t, int32_t> asked;
    ScriptedSibling& service = Script(ID_INTERFACE_CONFIG_MANAGER);
    service.On<OXEL_DataHandleWrapper>(0x2011, [&](OXEL_DataHandleWrapper& request) {
        const CConfigBatchCommands batch(request);
        EXPECT_EQ(batch.Mode(), ConfigMode{2});
        for (const auto& [key, command] : batch.Commands()) {
            asked[key] = command->GetValueType();
        }
        return OXEL_SUCCESS;
    });

    EXPECT_EQ(Load(), Status{0x20FF0000});

    EXPECT_THAT(service.Commands(), ElementsAre(0x2011));
    EXPECT_EQ(asked.size(), 68u);
    for (const ConfigKeyInfo& info : CONFIG_KEYS) {
        if (asked.contains(info.key)) {
            EXPECT_EQ(asked[info.key], info.type) << info.name;
        }
    }
}

TEST_F(SystemConfigTest, EachSwitchReachesItsOwnFieldAndOnlySomeFollowAChange) {
    using Cfg = ScanManagerSystemCfg;
    const struct {
        uint32_t key;
        Setting<bool> Cfg::*field;
        bool reloads;
    } switches[] = {
        {0x2810001, &Cfg::queryDomainAccount, true},
        {0x2810002, &Cfg::journalScanEnabled, true},
        {0x2810003, &Cfg::journalAutoActivate, false},
        {0x2810004, &Cfg::journalAutoDeactivate, false},
        {0x2810005, &Cfg::journalAbsoluteTimeout, false},
        {0x2810006, &Cfg::realtimePeDifEnabled, true},
        {0x2810007, &Cfg::manualPeDifEnabled, true},
        {0x2810008, &Cfg::flag2810008, true},
        {0x2810009, &Cfg::useLfaHiveApi, true},
        {0x281000A, &Cfg::useLfaIrpApi, true},
        {0x281000B, &Cfg::realtimeKrbCleanEnabled, true},
        {0x281000C, &Cfg::manualKrbCleanEnabled, true},
        {0x281000F, &Cfg::forceScanSelfExtract, true},
        {0x2810010, &Cfg::koraDetectionWithNfcCheck, true},
        {0x2810012, &Cfg::multiThreadEnabled, true},
        {0x2810013, &Cfg::journalSupportsReboot, true},
        {0x2810014, &Cfg::marksRealtimeArchives, true},
        {0x2810015, &Cfg::realtimeCobraEnabled, true},
        {0x2810016, &Cfg::manualCobraEnabled, true},
        {0x2810017, &Cfg::censusQueryEnabled, true},
        {0x2810019, &Cfg::rclkScanCacheEnabled, true},
        {0x281001B, &Cfg::viperScanDll, true},
        {0x281001C, &Cfg::asyncScanActionEnabled, true},
        {0x281001F, &Cfg::cdfDetectionChecksWhitelist, false},
        {0x2810020, &Cfg::udfDetectionChecksWhitelist, false},
        {0x2810021, &Cfg::realtimeSystemCleanEnabled, true},
        {0x2810022, &Cfg::queryUserSid, true},
        {0x2810023, &Cfg::fileSizeLimitationInReport, true},
        {0x2810024, &Cfg::reportMd5, true},
        {0x2810025, &Cfg::reportSha256, true},
        {0x287001C, &Cfg::deferScanEnabled, false},
        {0x2871001, &Cfg::asyncFeedbackEnabled, true},
        {0x3610009, &Cfg::krbEnabled, true},
        {0xFF10011, &Cfg::disableRemoteNonPeFileScan, false},
        {0x2470019, &Cfg::skyqFeatureEnabled, false},
        {0x2B10001, &Cfg::realtimeFeatureEnabled, true},
    };
    for (const auto& [key, field, reloads] : switches) {
        SCOPED_TRACE(ConfigKeyName(ConfigKey{key}));
        const bool initial = cfg.*field;
        Config().Clear();
        Config().Set(key, !initial);
        ASSERT_EQ(Load(), Status{0x20FF0000});
        EXPECT_EQ((cfg.*field).Get(), !initial);

        Change(key, initial);
        EXPECT_EQ((cfg.*field).Get(), reloads ? initial : !initial);
    }
}

TEST_F(SystemConfigTest, EachNumberReachesItsOwnFieldAndOnlySomeFollowAChange) {
    using Cfg = ScanManagerSystemCfg;
    const struct {
        uint32_t key;
        Setting<uint32_t> Cfg::*field;
        bool reloads;
    } numbers[] = {
        {0x247001A, &Cfg::skyqRescanMaxCount, false},
        {0x2870001, &Cfg::manualScanTimeToSleepMs, false},
        {0x287000A, &Cfg::multiThreadBufferCount, false},
        {0x287000B, &Cfg::multiThreadThreadCount, false},
        {0x287000C, &Cfg::multiThreadLcnThreshold, false},
        {0xF70009, &Cfg::multiThreadBufferSize, false},
        {0x2870011, &Cfg::maxSizeToScanSelfExtract, true},
        {0x2870012, &Cfg::cobraTimeWindowSeconds, true},
        {0x2870013, &Cfg::cobraQueueSize, true},
        {0x2870014, &Cfg::cobraPrevalenceThreshold, true},
        {0x2870015, &Cfg::cobraMaturityThreshold, true},
        {0x287001A, &Cfg::rclkScanCacheTimeToLiveSeconds, false},
        {0x287001B, &Cfg::rclkScanCachePurgeWaitSeconds, false},
        {0x287001E, &Cfg::maxSizeToScanJar, true},
        {0x287001F, &Cfg::asyncScanActionThreadCount, true},
        {0x2870023, &Cfg::moltDedupMinLevel, false},
        {0xFF70011, &Cfg::detectionLogEnrichmentLevel, true},
        {0xFF70012, &Cfg::suspiciousTriggerMask, true},
    };
    for (const auto& number : numbers) {
        Config().Set(number.key, number.key);
    }
    ASSERT_EQ(Load(), Status{0x20FF0000});
    for (const auto& [key, field, reloads] : numbers) {
        SCOPED_TRACE(ConfigKeyName(ConfigKey{key}));
        EXPECT_EQ((cfg.*field).Get(), key);
        Change(key, 7u);
        EXPECT_EQ((cfg.*field).Get(), reloads ? 7u : key);
    }
}

TEST_F(SystemConfigTest, MissingKeysKeepTheirDefaultsNotTheirPlaceholders) {
    ASSERT_EQ(Load(), Status{0x20FF0000});

    EXPECT_TRUE(cfg.rclkScanCacheEnabled);
    EXPECT_FALSE(cfg.realtimePeDifEnabled);
    EXPECT_EQ(cfg.cobraQueueSize, 1000u);
    EXPECT_TRUE(Log().Contains("Fail to load OXEL_CFG_SKYQ_FEATURE_ENABLE, asSkyqCfg: -520159217", 5));
    EXPECT_TRUE(Log().Contains("Fail to load OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, uiRescanLimit: 0x1e", 5));
    EXPECT_TRUE(Log().Contains("load OXEL_CFG_SCMGR_REPORT_MD5 ERROR: 0xe0ff000f", 3));
    EXPECT_TRUE(Log().Contains("Disable NPES= 1", 4));
}

TEST_F(SystemConfigTest, FailedExchangeIsReturnedAndChangesNothing) {
    Script(ID_INTERFACE_CONFIG_MANAGER).AnswerOthers(Status{0xE0FF0031});

    EXPECT_EQ(Load(), Status{0xE0FF0031});
    EXPECT_EQ(PostLoadSystemConfig(targets), Status{0xE0FF0031});

    EXPECT_EQ(cfg.cobraQueueSize, 1000u);
    EXPECT_THAT(handler.updates, IsEmpty());
    EXPECT_TRUE(Log().Contains("Fail to load system config, asResult: 0xe0ff0031", 5));
    EXPECT_FALSE(Log().Contains("<== ScanManager::LoadSystemConfig"));
}

TEST_F(SystemConfigTest, ValuesAreLoggedAsConfiguredAndStoredByTheirRules) {
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_TIMEOUT_IN_MINUTE, 2u);
    Config().Set(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, 5000u);
    Config().Set(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, uint64_t{30000});
    Config().Set(OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE, 1u);
    Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 2u);
    Config().Set(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, uint64_t{0x500000009});
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG, false);
    ASSERT_EQ(Load(), Status{0x20FF0000});

    EXPECT_EQ(cfg.GetJournalTimeout(), 5u);
    EXPECT_EQ(cfg.GetAsyncScanActionDelay(), 3000u);
    EXPECT_EQ(cfg.GetTotalFileScanCount(), 35000u);
    EXPECT_EQ(cfg.GetCompressScanMode(), 3u);
    EXPECT_FALSE(cfg.realtimeFeatureEnabled);
    EXPECT_EQ(cfg.suspiciousTriggerMask, 9u);
    EXPECT_TRUE(Log().Contains("Journal: Journal Scan timeout value = 0x2 min.", 2));
    EXPECT_TRUE(Log().Contains("Journal timeout value 0x2 min is too small, change to 0x5", 3));
    EXPECT_TRUE(Log().Contains("Succeed to load OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS = 0x1388", 2));
    EXPECT_TRUE(Log().Contains("Journal: Disable Journal Scan.", 2));

    Change(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, uint64_t{90000});
    Change(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, uint64_t{35001});
    Change(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, uint64_t{35000});
    Change(OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE, 0u);
    Change(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, 70000u);
    EXPECT_EQ(cfg.GetTotalFileScanCount(), 35001u);
    EXPECT_EQ(cfg.GetCompressScanMode(), 0u);
    EXPECT_EQ(cfg.recursiveCleanLimit, 30) << "a value that does not fit is ignored";
}

TEST_F(SystemConfigTest, LoadLogsTheKeysInTheOrderOfTheirQueries) {
    ASSERT_EQ(Load(), Status{0x20FF0000});  // Every key is missing, so each writes its failure.

    std::vector<std::string> texts;
    for (const standin::LogLine& line : Log().Lines()) {
        texts.push_back(line.text);
    }
    std::ptrdiff_t previous = -1;
    for (const std::string_view part :
         {"asSkyqCfg", "asiQueryDomainAccount", "asiTotalFileCount", "asiMsTimeToSleep", "asskyQRescanItemMaxCountCfg",
          "asRealtimeScanEnable", "asMaxSizeToScanJar", "asJournalScanSupport", "asRealtimeEnableSystemClean",
          "SnakeExlcudeFolder", "MoltDedupMinLevel", "Disable NPES= ", "SUSPICIOUS_TRIGGER_TYPE_MASK ERROR"}) {
        const auto found =
            std::ranges::find_if(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
        ASSERT_NE(found, texts.end()) << part;
        EXPECT_GT(found - texts.begin(), previous) << part;
        previous = found - texts.begin();
    }
}

TEST_F(SystemConfigTest, SavedRescanListIsHandedOverOnceItsBoundIsKnown) {
    OXEL_DataHandleWrapper saved(MessageId{0x203E9});
    saved.PutData(OXEL_DataHandleWrapper(MessageId{0x203E8}));
    Config().Set(OXEL_CFG_SCMGR_RESCAN_TASKS, saved);
    Config().Set(OXEL_CFG_SKYQ_RESCAN_MAX_COUNT, 3u);

    std::vector<uint32_t> seen;
    const auto restore = [&](OXEL_DataHandleWrapper& list) {
        seen = {list.GetSizeOf(0x203E8), cfg.skyqRescanMaxCount};
    };
    ASSERT_EQ(LoadSystemConfig(targets, restore), Status{0x20FF0000});

    EXPECT_THAT(seen, ElementsAre(1, 3));
}

TEST_F(SystemConfigTest, SnakeListsAreNormalised) {
    const WString tooLong = TEXT("C:\\") + WString(300, TEXT('x'));
    Change(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FOLDER,
           TEXT("C:\\a\\..\\b;;") + tooLong + TEXT(";%SYSTEMDRIVE%\\c;%SYSTEMDRIVE%\\100%;C:\\100%"));
    Change(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FILE, WString(TEXT("C:\\d\\.\\e.exe")));
    Change(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_EXT, WString(TEXT("EXE;\"\";;Dll")));

    const Exclusions lists = *cfg.SnakeExclusions();
    EXPECT_THAT(lists.folders, ElementsAre(TEXT("C:\\b"), TEXT("C:\\c"), TEXT("C:\\100%")));
    EXPECT_THAT(lists.files, ElementsAre(TEXT("C:\\d\\e.exe")));
    EXPECT_THAT(lists.extensions, ElementsAre(TEXT(""), TEXT("dll"), TEXT("exe")));
    EXPECT_TRUE(Log().Contains("The path %SYSTEMDRIVE%\\100% cannot be expanded. It is dropped.", 5));
}

TEST_F(SystemConfigTest, OnlyARealChangeOfAnArchiveLimitPostsAPurge) {
    Change(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_JAR, 0u);
    Change(OXEL_CFG_SCMGR_REPORT_MD5, true);
    EXPECT_THAT(postedEvents.All(), IsEmpty());

    Script(ID_INTERFACE_EVENT_PROCESSOR).Answer(24101, Status{0xE0FF0001});
    Change(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_JAR, 4096u);
    EXPECT_THAT(postedEvents.All(), ElementsAre(0x5002D000));
    EXPECT_TRUE(Log().Contains("Post purge event failed.0xe0ff0001", 5));
}

TEST_F(SystemConfigTest, DenySwitchesGoToTheFileScanHandlerWhenThereIsOne) {
    Config().Set(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY, false);
    Config().Set(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    ASSERT_EQ(Load(), Status{0x20FF0000});
    EXPECT_THAT(handler.updates, IsEmpty());

    EXPECT_EQ(PostLoadSystemConfig(targets), Status{0x20FF0000});
    Change(OXEL_CFG_EVENT_DENY_LIST_ENABLE, false);
    using Update = SettingListener::Update;
    EXPECT_THAT(handler.updates,
                ElementsAre(Update(24108, 0x2810027, 0), Update(24108, 0x281002B, 1), Update(24108, 0x281002B, 0)));

    targets.fileScanHandler = nullptr;
    Log().Clear();
    EXPECT_EQ(PostLoadSystemConfig(targets), Status{0x20FF0000});
    Change(OXEL_CFG_EVENT_DENY_LIST_ENABLE, true);
    EXPECT_FALSE(Log().Contains("Succeed to load"));
}

TEST_F(SystemConfigTest, SmartSleepFollowsItsLevelAndTheMultiThreadSwitch) {
    Change(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 2u);
    EXPECT_EQ(smartSleep.Mode(), SmartSleepMode{2});

    Change(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 100u);
    EXPECT_EQ(smartSleep.Mode(), SmartSleepMode{2});
    EXPECT_EQ(cfg.smartSleepLevel, 100u);

    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, true);
    Config().Set(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 2u);
    const auto both =
        Config().ChangeMessage({OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE});
    ASSERT_EQ(SystemConfigChange(targets, both), Status{0x20FF0000});
    EXPECT_EQ(smartSleep.Mode(), SmartSleepMode{1});
    EXPECT_EQ(cfg.smartSleepLevel, 1u);
    EXPECT_EQ(Log().Count("[SmartSleep] Leave automatical mode", 4), 1u);
}

TEST_F(SystemConfigTest, EventWithoutABatchOnlyTraces) {
    Log().Clear();
    EXPECT_EQ(SystemConfigChange(targets, OXEL_DataHandleWrapper::Null()), Status{0x20FF0000});
    EXPECT_EQ(Log().Count("ScanManager::SystemConfigChange"), 2u);
}

// A module thread that a shutdown gave up on may still read the settings when the module starts its next life.
TEST_F(SystemConfigTest, AResetOfTheStoreWaitsForAReaderOfItsTextsAndTheNumbersStayReadable) {
    g_cSCMGSystemConfig.SetSnakeExcludedExtensions(TEXT("exe;dll"));
    g_cSCMGSystemConfig.SetJournalTimeout(90);
    g_cSCMGSystemConfig.reportMd5 = true;
    std::optional<SharedView<Exclusions>> reader(std::in_place, g_cSCMGSystemConfig.SnakeExclusions());
    std::atomic<bool> done = false;
    std::thread reset([&] {
        ResetSystemConfig();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_THAT((*reader)->extensions, ElementsAre(TEXT("dll"), TEXT("exe")));
    reader.reset();
    reset.join();

    EXPECT_THAT(g_cSCMGSystemConfig.SnakeExclusions()->extensions, IsEmpty());
    EXPECT_EQ(g_cSCMGSystemConfig.GetJournalTimeout(), 60u);
    EXPECT_FALSE(g_cSCMGSystemConfig.reportMd5);
}

}  // namespace
}  // namespace oxel::test
