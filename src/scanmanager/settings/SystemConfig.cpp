#include "scanmanager/settings/SystemConfig.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/Log.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/settings/keys/SystemKey.h"

namespace oxel {
namespace {

/// The order in which the start-up load applies its answers, and so writes its lines, which those who read the log
/// know; the table itself runs in the order of a change. The saved rescans come after the maximum that bounds them.
constexpr ConfigKey LOAD_ORDER[] = {
    OXEL_CFG_SKYQ_FEATURE_ENABLE,
    OXEL_CFG_SCMGR_QUERY_DOMAIN_ACCOUNT,
    OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT,
    OXEL_CFG_SCMGR_MANUAL_SCAN_TIME_TO_SLEEP,
    OXEL_CFG_SKYQ_RESCAN_MAX_COUNT,
    OXEL_CFG_SCMGR_RESCAN_TASKS,
    OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT,
    OXEL_CFG_REALTIME_FEATURE_ENABLE,
    OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE,
    OXEL_CFG_SCMGR_RT_FORCE_SCAN_SELFEXTRACT,
    OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_SELF_EXTRACT,
    OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_JAR,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_ACTIVATE,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_DEACTIVATE,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_TIMEOUT_IN_MINUTE,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_ABSOLUTE_TIMEOUT_FLAG,
    OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_SUPPORT_REBOOT_FLAG,
    OXEL_CFG_SCMGR_FLAG_2810006,
    OXEL_CFG_SCMGR_FLAG_2810007,
    OXEL_CFG_SCMGR_FLAG_2810008,
    OXEL_CFG_SCMGR_FLAG_281000A,
    OXEL_CFG_SCMGR_FLAG_2810009,
    OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_KRB_CLEAN,
    OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_KRB_CLEAN,
    OXEL_CFG_KRB_ENABLE,
    OXEL_CFG_SCMGR_KORA_DETECTION_WITH_NFC_CHECK_FLAG,
    OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE,
    OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_COUNT,
    OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER,
    OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD,
    OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE,
    OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE,
    OXEL_CFG_SCMGR_DEFER_SCAN_SETTING,
    OXEL_CFG_SCMGR_FLAG_2810014,
    OXEL_CFG_SCMGR_QA_JOURNAL_TEST_PATH,
    OXEL_CFG_SCMGR_RESCUE_DISK_LOG_FOLDER,
    OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN,
    OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_COBRA,
    OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_COBRA,
    OXEL_CFG_SCMGR_COBRA_TIMEWINDOW_SIZE,
    OXEL_CFG_SCMGR_COBRA_QUEUE_SIZE,
    OXEL_CFG_SCMGR_COBRA_THRESHOLD_PREVALENCE,
    OXEL_CFG_SCMGR_COBRA_THRESHOLD_MATURITY,
    OXEL_CFG_SCMGR_VIPER_SCAN_DLL,
    OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FOLDER,
    OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FILE,
    OXEL_CFG_SCMGR_SNAKE_EXCLUDE_EXT,
    OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE,
    OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_TIME_TO_LIVE_IN_SECOND,
    OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_WAIT_TIME_TO_PURGE_CACHE_IN_SECOND,
    OXEL_CFG_SCMGR_CENSUS_QUERY_ENABLE,
    OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION,
    OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER,
    OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS,
    OXEL_CFG_SCMGR_MOLT_DEDUP_MIN_LEVEL,
    OXEL_CFG_SCMGR_CDF_DETECTION_CHECK_WHITELIST,
    OXEL_CFG_SCMGR_UDF_DETECTION_CHECK_WHITELIST,
    OXEL_CFG_SCMGR_QUERY_USER_SID,
    OXEL_CFG_SCMGR_REFERENCE_FILE_SIZE_LIMITATION_IN_REPORT,
    OXEL_CFG_SCMGR_REPORT_MD5,
    OXEL_CFG_SCMGR_REPORT_SHA256,
    OXEL_CFG_DETECTION_LOG_ENRICHMENT_LEVEL,
    OXEL_CFG_DISABLE_REMOTE_NONPE_FILE_SCAN,
    OXEL_CFG_SCMGR_ASYNC_FEEDBACK_ENABLE,
    OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE,
    OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL,
    OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK,
};

std::size_t LoadPosition(ConfigKey key) {
    return static_cast<std::size_t>(std::ranges::find(LOAD_ORDER, key) - std::ranges::begin(LOAD_ORDER));
}

/// Queries the keys of one phase in one batch and applies each answer. A failed exchange changes nothing.
Status LoadKeys(OXEL_ConfigHelper& helper, LoadPhase phase, SystemPass& pass) {
    std::deque<std::pair<const SystemKey&, SettingAnswer>> answers;  // The helper keeps their addresses.
    for (const SystemKey& row : SystemKeys()) {
        if (row.phase == phase) {
            answers.emplace_back(row, row.onLoad.placeholder).second.Query(helper, row.key);
        }
    }
    if (const Status status = helper.Submit(); Failed(status)) {
        return status;
    }
    std::vector<std::pair<const SystemKey&, SettingAnswer>*> inOrder;
    inOrder.reserve(answers.size());
    for (auto& answer : answers) {
        inOrder.push_back(&answer);
    }
    std::ranges::stable_sort(inOrder, {}, [](const auto* answer) { return LoadPosition(answer->first.key); });
    for (auto* answer : inOrder) {
        answer->first.ApplyLoaded(pass, answer->second);
    }
    return OXEL_SUCCESS;
}

}  // namespace

Status LoadSystemConfig(const SettingsTargets& targets, const RescanListRestorer& restoreRescanList) {
    LOG_TRACE << "==> ScanManager::LoadSystemConfig,";
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(targets.organizer, status);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::LoadConfiguration: Fail to load system config asResult: " << status;
        return status;
    }
    SystemPass pass{.targets = targets, .restoreRescanList = restoreRescanList};
    status = LoadKeys(helper, LoadPhase::Load, pass);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::LoadConfiguration: Fail to load system config, asResult: " << status;
        return status;
    }
    LOG_TRACE << "<== ScanManager::LoadSystemConfig,";
    return OXEL_SUCCESS;
}

Status PostLoadSystemConfig(const SettingsTargets& targets) {
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(targets.organizer, status);
    SystemPass pass{.targets = targets};
    status = LoadKeys(helper, LoadPhase::PostLoad, pass);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::PostLoadSystemConfig: " << status;
    }
    return status;
}

Status SystemConfigChange(const SettingsTargets& targets, const OXEL_DataHandleWrapper& message) {
    LOG_TRACE << "==> ScanManager::SystemConfigChange,";
    const CConfigBatchCommands batch(message);
    SystemPass pass{.targets = targets};
    for (const SystemKey& row : SystemKeys()) {
        row.ApplyChange(pass, batch);
    }
    if (pass.archiveLimitsChanged) {
        targets.PostPurgeEvent();
    }
    LOG_TRACE << "<== ScanManager::SystemConfigChange,";
    return OXEL_SUCCESS;
}

}  // namespace oxel
