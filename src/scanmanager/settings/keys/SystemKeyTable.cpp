// The table of system-wide keys. Loading and changing both walk it from top to bottom.
#include <type_traits>

#include "scanmanager/rightclick/RClkScanCacheImp.h"
#include "scanmanager/scan/ScanHandler.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/keys/SystemKey.h"
#include "scanmanager/throttle/CSmartSleepHelper.h"

namespace oxel {
namespace {

using Cfg = ScanManagerSystemCfg;
using enum LogLevel;

// ---- Rules. The last argument of each is the placeholder that the query carries; it is never stored.

template <class T>
SystemRule Store(Setting<T> SystemSettings::*field, std::type_identity_t<T> placeholder = {}) {
    return SystemRule::Of(placeholder, [field](SystemPass&, T value) { g_cSCMGSystemConfig.*field = value; });
}

template <class T>
SystemRule Store(void (Cfg::*setter)(T), std::decay_t<T> placeholder = {}) {
    return SystemRule::Of(placeholder, [setter](SystemPass&, T value) { (g_cSCMGSystemConfig.*setter)(value); });
}

/// For a key whose type is not its field's.
template <class Key, class Field>
SystemRule StoreFrom(Setting<Field> SystemSettings::*field, Key placeholder = {}) {
    return SystemRule::Of(placeholder,
                          [field](SystemPass&, Key value) { g_cSCMGSystemConfig.*field = static_cast<Field>(value); });
}

/// A feature is switched on by the value 1 alone.
SystemRule SwitchOnAtOne(Setting<bool> SystemSettings::*field) {
    return SystemRule::Of(uint32_t{0}, [field](SystemPass&, uint32_t value) {
        if (value == 1) {
            g_cSCMGSystemConfig.*field = true;
        }
    });
}

template <class T>
SystemRule ChangeArchiveLimit(Setting<T> SystemSettings::*field) {
    return SystemRule::Of(T{}, [field](SystemPass& pass, T value) {
        if (g_cSCMGSystemConfig.*field != value) {
            g_cSCMGSystemConfig.*field = value;
            pass.archiveLimitsChanged = true;
        }
    });
}

SystemRule NotifyFileScanHandler(ConfigKey key) {
    return SystemRule::Of(false, [key](SystemPass& pass, bool enabled) {
        pass.targets.SendToFileScanHandler(CMD_FILE_SCAN_NOTIFY, key, &enabled);
    });
}

/// Without real-time scanning no change to a file is reported, so the right-click cache could not be kept true.
void ChangeRealtimeFeature(SystemPass& pass, bool enabled) {
    if (!enabled && g_cSCMGSystemConfig.realtimeFeatureEnabled && pass.targets.rightClickCache != nullptr) {
        LOG_TRACE << "[RCLKSCAN] Clear Right-click scan cache because real-time scan is turned off.";
        std::ignore = pass.targets.rightClickCache->ClearScanCache();
    }
    g_cSCMGSystemConfig.realtimeFeatureEnabled = enabled;
}

void ChangeCompressScanMode(SystemPass&, uint16_t mode) {
    g_cSCMGSystemConfig.SetCompressScanMode(mode);
}

void RestoreRescanList(SystemPass& pass, SettingMessage& list) {
    pass.restoreRescanList(list.content);
}

void AnnounceSmartSleep(LogLevel level, const char* text) {
    LOG_AT(level) << text;
    LOG_NOTICE << text;
}

void ApplySmartSleepLevel(SystemPass& pass, uint32_t level) {
    if (level == Cfg::SMART_SLEEP_AUTOMATIC) {
        AnnounceSmartSleep(Trace, "[SmartSleep] Enter automatical mode");
        g_cSCMGSystemConfig.smartSleepLevel = level;
        return;
    }
    auto mode = SmartSleepMode{level};
    if (mode == SmartSleepMode::Aggressive && g_cSCMGSystemConfig.multiThreadEnabled) {
        AnnounceSmartSleep(Warning,
                           "[SmartSleep] Aggressive mode does not support multithread, level down to defensive");
        mode = SmartSleepMode::Defensive;
    }
    if (g_cSCMGSystemConfig.smartSleepLevel == Cfg::SMART_SLEEP_AUTOMATIC) {
        AnnounceSmartSleep(Trace, "[SmartSleep] Leave automatical mode");
    }
    std::ignore = pass.targets.smartSleep.SetMode(mode);
    g_cSCMGSystemConfig.smartSleepLevel = ToUnderlying(mode);
}

// ---- Log lines.

KeyLogLine LoadedAs(const std::string& label) {
    return {"ScanManager::LoadConfiguration: Succeed to load {key}, " + label + ": {value}"};
}

KeyLogLine FailToLoad(LogLevel level, const std::string& label, const std::string& detail = "{decimal status}") {
    return {"ScanManager::LoadConfiguration: Fail to load {key}, " + label + ": " + detail, level};
}

KeyLogLine LoadError(LogLevel level, const std::string& name = "{key}") {
    return {"load " + name + " ERROR: {status}", level};
}

KeyLogLine Text(const char* text, LogLevel level = Trace) {
    return {text, level};
}

std::vector<SystemKey> BuildTable() {
    const KeyLogLine loaded = Text("ScanManager::LoadConfiguration: Succeed to load {key} = {value}");
    const KeyLogLine changed = Text("ScanManager::SystemConfigChange(): Succeed to load {key} = {value}");
    const KeyLogLine changedPlainly = Text("ScanManager::SystemConfigChange: Succeed to load {key} = {value}");
    const KeyLogLine krb = Text("SetEnableKrb(bKrbEnable) =  {value}");
    const KeyLogLine realtimeKrb =
        Text("SetRealtimeScanflowEnableKrbClean(bRealtimeScanFlowEnableKrbClean) =  {value}");
    const KeyLogLine manualKrb = Text("SetManualScanflowEnableKrbClean(bManualScanFlowEnableKrbClean) =  {value}");
    const KeyLogLine testPath = Text("QA: Set scan target for full scan mode to {value}");
    const KeyLogLine nonPeNotice = Text("Disable NPES= {value}", Notice);
    const KeyLogLine nonPeTrace = Text("Disable NPES= {value}");

    // clang-format off
    return {
        // Keys that keep their value until the module is restarted.
        SystemKey(OXEL_CFG_SKYQ_FEATURE_ENABLE, SwitchOnAtOne(&Cfg::skyqFeatureEnabled))
            .Missing(FailToLoad(Error, "asSkyqCfg")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_TIME_TO_SLEEP, StoreFrom<int32_t>(&Cfg::manualScanTimeToSleepMs, 20))
            .Missing(FailToLoad(Error, "asiMsTimeToSleep")),
        SystemKey(OXEL_CFG_SKYQ_RESCAN_MAX_COUNT, Store(&Cfg::skyqRescanMaxCount, 5000))
            .Missing(FailToLoad(Error, "asskyQRescanItemMaxCountCfg")),
        // After the maximum, which bounds the restore.
        SystemKey(OXEL_CFG_SCMGR_RESCAN_TASKS,
                  SystemRule::Of(SettingMessage{MSG_ID_SAVED_TASK_LIST}, RestoreRescanList))
            .Missing(FailToLoad(Error, "asRescanTasksCfg")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_ACTIVATE, Store(&Cfg::journalAutoActivate))
            .Loaded(Text("Journal: {Enable/Disable} Auto-Activate for Journal Scan."))
            .Missing(FailToLoad(Error, "asJournalAutoActivate")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_DEACTIVATE, Store(&Cfg::journalAutoDeactivate))
            .Loaded(Text("Journal: {Enable/Disable} Auto-Deactivate for Journal Scan."
                         " (Note: This setting might affect other applications when enabled.)"))
            .Missing(FailToLoad(Error, "asJournalAutoDeactivate")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_ABSOLUTE_TIMEOUT_FLAG, Store(&Cfg::journalAbsoluteTimeout))
            .Loaded(Text("Journal: {Enable/Disable} absolute timeout."))
            .Missing(FailToLoad(Error, "asAbsoluteJournalTimeout")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_COUNT, Store(&Cfg::multiThreadBufferCount, 5)),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER, Store(&Cfg::multiThreadThreadCount, 2)),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, Store(&Cfg::multiThreadLcnThreshold, 10000)),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE, Store(&Cfg::multiThreadBufferSize, 0x300000)),
        SystemKey(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, Store(&Cfg::deferScanEnabled)),
        SystemKey(OXEL_CFG_SCMGR_DEFER_SCAN_SETTING, Store(&Cfg::deferScanSetting, 5)),
        SystemKey(OXEL_CFG_SCMGR_RESCUE_DISK_LOG_FOLDER, Store(&Cfg::SetRescueDiskLogFolder))
            .Loaded(Text("Rescue Disk Log Folder, last parsed: {value}")),
        SystemKey(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_TIME_TO_LIVE_IN_SECOND, Store(&Cfg::rclkScanCacheTimeToLiveSeconds))
            .Loaded(loaded),
        SystemKey(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_WAIT_TIME_TO_PURGE_CACHE_IN_SECOND,
                  Store(&Cfg::rclkScanCachePurgeWaitSeconds))
            .Loaded(loaded),
        SystemKey(OXEL_CFG_SCMGR_MOLT_DEDUP_MIN_LEVEL, Store(&Cfg::moltDedupMinLevel, 2))
            .Loaded(loaded).Missing(LoadError(Warning, "MoltDedupMinLevel")),
        SystemKey(OXEL_CFG_SCMGR_CDF_DETECTION_CHECK_WHITELIST, Store(&Cfg::cdfDetectionChecksWhitelist, true))
            .Loaded(loaded).Missing(LoadError(Warning)),
        SystemKey(OXEL_CFG_SCMGR_UDF_DETECTION_CHECK_WHITELIST, Store(&Cfg::udfDetectionChecksWhitelist, true))
            .Loaded(loaded).Missing(LoadError(Warning)),
        SystemKey(OXEL_CFG_DISABLE_REMOTE_NONPE_FILE_SCAN, Store(&Cfg::disableRemoteNonPeFileScan, true))
            .Loaded(loaded).Loaded(nonPeNotice).Loaded(nonPeTrace)
            .Missing(LoadError(Trace)).Missing(nonPeNotice).Missing(nonPeTrace),

        // Keys that follow a change at once.
        SystemKey(OXEL_CFG_SCMGR_QUERY_DOMAIN_ACCOUNT, Store(&Cfg::queryDomainAccount))
            .Missing(FailToLoad(Error, "asiQueryDomainAccount")).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_QUERY_USER_SID, Store(&Cfg::queryUserSid))
            .Loaded(loaded).Missing(LoadError(Warning)).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, Store(&Cfg::UpdateTotalFileScanCount))
            .Missing(FailToLoad(Error, "asiTotalFileCount")).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, Store(&Cfg::recursiveCleanLimit, 30))
            .Missing(FailToLoad(Error, "uiRescanLimit", "{value}")).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE, Store(&Cfg::SetCompressScanMode))
            .Loaded(LoadedAs("uiCompressScanMode"))
            .Missing(FailToLoad(Trace, "asCompressScanMode", "{decimal status} default value is setting to {value}"))
            .ReloadsWith(SystemRule::Of(uint16_t{0}, ChangeCompressScanMode)),
        SystemKey(OXEL_CFG_REALTIME_FEATURE_ENABLE, SwitchOnAtOne(&Cfg::realtimeFeatureEnabled))
            .Missing(FailToLoad(Error, "asRealtimeScanEnable"))
            .ReloadsWith(SystemRule::Of(false, ChangeRealtimeFeature)),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG, Store(&Cfg::journalScanEnabled, true))
            .Loaded(Text("Journal: {Enable/Disable} Journal Scan."))
            .Missing(FailToLoad(Error, "asJournalScanSupport"))
            .Reloads(Text("Journal: Change Config to {Enable/Disable} Journal Scan.")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_SUPPORT_REBOOT_FLAG, Store(&Cfg::journalSupportsReboot, true))
            .Loaded(Text("Journal: {Enable/Disable} reboot Journal Scan support."))
            .Missing(FailToLoad(Error, "asJournalSupportReboot"))
            .Reloads(Text("Journal: Change Config to {Enable/Disable} reboot Journal Scan support.")),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_TIMEOUT_IN_MINUTE, Store(&Cfg::SetJournalTimeout, 60))
            .Loaded(Text("Journal: Journal Scan timeout value = {value} min."))
            .Missing(FailToLoad(Error, "asJournalPurgeTimeout"))
            .Reloads(Text("Journal: Change Config to timeout value:{value} min.")),
        SystemKey(OXEL_CFG_SCMGR_FLAG_2810006, Store(&Cfg::realtimePeDifEnabled, true)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_FLAG_2810007, Store(&Cfg::manualPeDifEnabled, true)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_FLAG_2810008, Store(&Cfg::flag2810008)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_FLAG_281000A, Store(&Cfg::useLfaIrpApi)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_FLAG_2810009, Store(&Cfg::useLfaHiveApi)).Reloads(),
        SystemKey(OXEL_CFG_KRB_ENABLE, Store(&Cfg::krbEnabled)).Loaded(krb).Reloads(krb),
        SystemKey(OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_KRB_CLEAN, Store(&Cfg::realtimeKrbCleanEnabled))
            .Loaded(realtimeKrb).Reloads(realtimeKrb),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_KRB_CLEAN, Store(&Cfg::manualKrbCleanEnabled))
            .Loaded(manualKrb).Reloads(manualKrb),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, Store(&Cfg::multiThreadEnabled)).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_KORA_DETECTION_WITH_NFC_CHECK_FLAG, Store(&Cfg::koraDetectionWithNfcCheck))
            .Loaded(LoadedAs("bKoraDetectionWithGfrEnableByTable"))
            .Reloads(Text("SetKoraDetectionWithGfrEnableByTable(bKoraDetectionWithGfrEnableByTalbe) =  {value}")),
        SystemKey(OXEL_CFG_SCMGR_FLAG_2810014, Store(&Cfg::marksRealtimeArchives)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_QA_JOURNAL_TEST_PATH, Store(&Cfg::SetJournalTestPath))
            .Loaded(testPath).Reloads(testPath),
        SystemKey(OXEL_CFG_SCMGR_RT_FORCE_SCAN_SELFEXTRACT, Store(&Cfg::forceScanSelfExtract))
            .Loaded(LoadedAs("bEnableForceScanSeInRealtime"))
            .Missing(FailToLoad(Trace, "asEnableForceScanSeInRealtime"))
            .ReloadsWith(ChangeArchiveLimit(&Cfg::forceScanSelfExtract)),
        SystemKey(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_SELF_EXTRACT, Store(&Cfg::maxSizeToScanSelfExtract))
            .Loaded(LoadedAs("uiMaxSizeToScanSelfExtract"))
            .Missing(FailToLoad(Trace, "asMaxSizeToScanSelfExtract"))
            .ReloadsWith(ChangeArchiveLimit(&Cfg::maxSizeToScanSelfExtract)),
        SystemKey(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_JAR, Store(&Cfg::maxSizeToScanJar))
            .Loaded(LoadedAs("uiMaxSizeToScanJar"))
            .Missing(FailToLoad(Trace, "asMaxSizeToScanJar"))
            .ReloadsWith(ChangeArchiveLimit(&Cfg::maxSizeToScanJar)),
        SystemKey(OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_COBRA, Store(&Cfg::manualCobraEnabled))
            .Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_COBRA, Store(&Cfg::realtimeCobraEnabled))
            .Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_COBRA_TIMEWINDOW_SIZE, Store(&Cfg::cobraTimeWindowSeconds)).Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_COBRA_QUEUE_SIZE, Store(&Cfg::cobraQueueSize)).Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_COBRA_THRESHOLD_PREVALENCE, Store(&Cfg::cobraPrevalenceThreshold))
            .Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_COBRA_THRESHOLD_MATURITY, Store(&Cfg::cobraMaturityThreshold))
            .Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_CENSUS_QUERY_ENABLE, Store(&Cfg::censusQueryEnabled, true))
            .Loaded(loaded).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, Store(&Cfg::rclkScanCacheEnabled)).Loaded(loaded).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN, Store(&Cfg::realtimeSystemCleanEnabled, true))
            .Loaded(loaded).Missing(FailToLoad(Warning, "asRealtimeEnableSystemClean"))
            .Reloads(Text("SetRealtimeEnableSystemClean(bRealtimeEnableSystemClean) =  {value}")),
        SystemKey(OXEL_CFG_SCMGR_VIPER_SCAN_DLL, Store(&Cfg::viperScanDll)).Loaded(loaded).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, Store(&Cfg::asyncScanActionEnabled))
            .Loaded(loaded).Reloads(changed),
        // These two come after the asynchronous action, which the handler reads when it is notified.
        SystemKey(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY,
                  NotifyFileScanHandler(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY), LoadPhase::PostLoad)
            .Loaded(Text("ScanManager::PostLoadSystemConfig: Succeed to load"
                         " OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_KERNEL_VIRUS_CACHE = {value}"))
            .Reloads(changed),
        SystemKey(OXEL_CFG_EVENT_DENY_LIST_ENABLE,
                  NotifyFileScanHandler(OXEL_CFG_EVENT_DENY_LIST_ENABLE), LoadPhase::PostLoad)
            .Loaded(Text("ScanManager::PostLoadSystemConfig: Succeed to load {key} = {value}"))
            .Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER, Store(&Cfg::asyncScanActionThreadCount, 2))
            .Loaded(loaded).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, Store(&Cfg::SetAsyncScanActionDelay))
            .Loaded(loaded).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FOLDER, Store(&Cfg::SetSnakeExcludedFolders))
            .Loaded(loaded).Missing(LoadError(Warning, "SnakeExlcudeFolder")).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FILE, Store(&Cfg::SetSnakeExcludedFiles))
            .Loaded(loaded).Missing(LoadError(Warning, "SnakeExlcudeFile")).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_EXT, Store(&Cfg::SetSnakeExcludedExtensions))
            .Loaded(loaded).Missing(LoadError(Warning, "SnakeExlcudeExt")).Reloads(changed),
        SystemKey(OXEL_CFG_DETECTION_LOG_ENRICHMENT_LEVEL, Store(&Cfg::detectionLogEnrichmentLevel))
            .Loaded(loaded).Missing(LoadError(Warning)).Reloads(changed),
        SystemKey(OXEL_CFG_SCMGR_REFERENCE_FILE_SIZE_LIMITATION_IN_REPORT, Store(&Cfg::fileSizeLimitationInReport))
            .Loaded(loaded).Missing(LoadError(Warning)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_REPORT_MD5, Store(&Cfg::reportMd5))
            .Loaded(loaded).Missing(LoadError(Warning)).Reloads(),
        SystemKey(OXEL_CFG_SCMGR_REPORT_SHA256, Store(&Cfg::reportSha256))
            .Loaded(loaded).Missing(LoadError(Warning)).Reloads(),
        // After the multi-thread switch, which rules out the aggressive mode.
        SystemKey(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, SystemRule::Of(uint32_t{0}, ApplySmartSleepLevel))
            .Loaded(loaded).Missing(LoadError(Trace)).Reloads(changedPlainly),
        SystemKey(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, StoreFrom<uint64_t>(&Cfg::suspiciousTriggerMask))
            .Loaded(loaded).Missing(LoadError(Trace))
            .ReloadsWith(Store(&Cfg::suspiciousTriggerMask), changedPlainly),
        SystemKey(OXEL_CFG_SCMGR_ASYNC_FEEDBACK_ENABLE, Store(&Cfg::asyncFeedbackEnabled, true))
            .Loaded(loaded).Missing(LoadError(Trace)).Reloads(changed),
        SystemKey(OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE, Store(&Cfg::rampartRegAmDetection))
            .Loaded(loaded).Missing(LoadError(Trace)).Reloads(changed),
    };
    // clang-format on
}

}  // namespace

std::span<const SystemKey> SystemKeys() {
    static const std::vector<SystemKey> table = BuildTable();
    return table;
}

}  // namespace oxel
