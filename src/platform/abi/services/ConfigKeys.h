// Every key of the platform's configuration service that the module reads or writes, with its number and value type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/abi/services/ConfigBatch.h"

// The two lists are the only place where a key is spelt out; the constants and the look-up table are made from them.

/// Keys with one value for the whole machine.
#define OXEL_SYSTEM_CONFIG_KEYS(KEY)                                                           \
    KEY(OXEL_CFG_DETECTION_LOG_ENRICHMENT_LEVEL, 0x0FF70011, UINT32)                           \
    KEY(OXEL_CFG_DISABLE_REMOTE_NONPE_FILE_SCAN, 0x0FF10011, BOOL)                             \
    KEY(OXEL_CFG_EVENT_DENY_LIST_ENABLE, 0x0281002B, BOOL)                                     \
    KEY(OXEL_CFG_KRB_ENABLE, 0x03610009, BOOL)                                                 \
    KEY(OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE, 0x0087111C, UINT64)                          \
    KEY(OXEL_CFG_REALTIME_FEATURE_ENABLE, 0x02B10001, UINT32)                                  \
    KEY(OXEL_CFG_SCMGR_ASYNC_FEEDBACK_ENABLE, 0x02871001, BOOL)                                \
    KEY(OXEL_CFG_SCMGR_CDF_DETECTION_CHECK_WHITELIST, 0x0281001F, BOOL)                        \
    KEY(OXEL_CFG_SCMGR_CENSUS_QUERY_ENABLE, 0x02810017, BOOL)                                  \
    KEY(OXEL_CFG_SCMGR_COBRA_QUEUE_SIZE, 0x02870013, UINT32)                                   \
    KEY(OXEL_CFG_SCMGR_COBRA_THRESHOLD_MATURITY, 0x02870015, UINT32)                           \
    KEY(OXEL_CFG_SCMGR_COBRA_THRESHOLD_PREVALENCE, 0x02870014, UINT32)                         \
    KEY(OXEL_CFG_SCMGR_COBRA_TIMEWINDOW_SIZE, 0x02870012, UINT32)                              \
    KEY(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, 0x0287001C, BOOL)                                    \
    KEY(OXEL_CFG_SCMGR_DEFER_SCAN_SETTING, 0x0287001D, INT64)                                  \
    KEY(OXEL_CFG_SCMGR_FLAG_2810006, 0x02810006, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_FLAG_2810007, 0x02810007, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_FLAG_2810008, 0x02810008, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_FLAG_2810009, 0x02810009, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_FLAG_281000A, 0x0281000A, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_FLAG_2810014, 0x02810014, BOOL)                                         \
    KEY(OXEL_CFG_SCMGR_INTERNAL_ENABLE_KORA_FB_EVT_LOG, 0x0281001E, BOOL)                      \
    KEY(OXEL_CFG_SCMGR_INTERNAL_OVERWRITE_FB_LIMIT, 0x02870022, UINT32)                        \
    KEY(OXEL_CFG_SCMGR_KORA_DETECTION_WITH_NFC_CHECK_FLAG, 0x02810010, BOOL)                   \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_COBRA, 0x02810016, BOOL)                        \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_FLOW_ENABLE_KRB_CLEAN, 0x0281000C, BOOL)                    \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_ABSOLUTE_TIMEOUT_FLAG, 0x02810005, BOOL)            \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_ACTIVATE, 0x02810003, BOOL)                    \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_AUTO_DEACTIVATE, 0x02810004, BOOL)                  \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_FLAG, 0x02810002, BOOL)                        \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_SCAN_SUPPORT_REBOOT_FLAG, 0x02810013, BOOL)         \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_JOURNAL_TIMEOUT_IN_MINUTE, 0x02870009, UINT32)              \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_COUNT, 0x0287000A, UINT32)               \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE, 0x00F70009, UINT32)                \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, 0x02810012, BOOL)                       \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, 0x0287000C, UINT32)              \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER, 0x0287000B, UINT32)              \
    KEY(OXEL_CFG_SCMGR_MANUAL_SCAN_TIME_TO_SLEEP, 0x02870001, INT32)                           \
    KEY(OXEL_CFG_SCMGR_MAX_RESCAN_RETRY_COUNT, 0x0282000B, UINT32)                             \
    KEY(OXEL_CFG_SCMGR_MOLT_DEDUP_MIN_LEVEL, 0x02870023, UINT32)                               \
    KEY(OXEL_CFG_SCMGR_QA_JOURNAL_TEST_PATH, 0x0FF28001, WSTR)                                 \
    KEY(OXEL_CFG_SCMGR_QUERY_DOMAIN_ACCOUNT, 0x02810001, BOOL)                                 \
    KEY(OXEL_CFG_SCMGR_QUERY_USER_SID, 0x02810022, BOOL)                                       \
    KEY(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_ENABLE, 0x02810019, BOOL)                               \
    KEY(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_TIME_TO_LIVE_IN_SECOND, 0x0287001A, UINT32)             \
    KEY(OXEL_CFG_SCMGR_RCLK_SCAN_CACHE_WAIT_TIME_TO_PURGE_CACHE_IN_SECOND, 0x0287001B, UINT32) \
    KEY(OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_COBRA, 0x02810015, BOOL)                      \
    KEY(OXEL_CFG_SCMGR_REALTIME_SCAN_FLOW_ENABLE_KRB_CLEAN, 0x0281000B, BOOL)                  \
    KEY(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, 0x02870005, UINT16)                              \
    KEY(OXEL_CFG_SCMGR_REFERENCE_FILE_SIZE_LIMITATION_IN_REPORT, 0x02810023, BOOL)             \
    KEY(OXEL_CFG_SCMGR_REPORT_MD5, 0x02810024, BOOL)                                           \
    KEY(OXEL_CFG_SCMGR_REPORT_SHA256, 0x02810025, BOOL)                                        \
    KEY(OXEL_CFG_SCMGR_RESCAN_TASKS, 0x02880009, COMPLEX)                                      \
    KEY(OXEL_CFG_SCMGR_RESCUE_DISK_LOG_FOLDER, 0x02820018, WSTR)                               \
    KEY(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_DELAY_IN_MS, 0x02870026, UINT32)                   \
    KEY(OXEL_CFG_SCMGR_RT_ASYNC_SCAN_ACTION_THREAD_NUMBER, 0x0287001F, UINT32)                 \
    KEY(OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE, 0x02870008, UINT32)                              \
    KEY(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, 0x0281001C, BOOL)                          \
    KEY(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY, 0x02810027, BOOL)                            \
    KEY(OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN, 0x02810021, BOOL)                               \
    KEY(OXEL_CFG_SCMGR_RT_FORCE_SCAN_SELFEXTRACT, 0x0281000F, BOOL)                            \
    KEY(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_JAR, 0x0287001E, UINT32)                            \
    KEY(OXEL_CFG_SCMGR_RT_MAX_SIZE_TO_SCAN_SELF_EXTRACT, 0x02870011, UINT32)                   \
    KEY(OXEL_CFG_SCMGR_SMART_SLEEP_LEVEL, 0x0287002C, UINT32)                                  \
    KEY(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_EXT, 0x0282001B, WSTR)                                    \
    KEY(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FILE, 0x0282001A, WSTR)                                   \
    KEY(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_FOLDER, 0x02820019, WSTR)                                 \
    KEY(OXEL_CFG_SCMGR_TOTAL_FILE_SCAN_COUNT, 0x02870002, UINT64)                              \
    KEY(OXEL_CFG_SCMGR_UDF_DETECTION_CHECK_WHITELIST, 0x02810020, BOOL)                        \
    KEY(OXEL_CFG_SCMGR_VIPER_SCAN_DLL, 0x0281001B, BOOL)                                       \
    KEY(OXEL_CFG_SKYQ_FEATURE_ENABLE, 0x02470019, UINT32)                                      \
    KEY(OXEL_CFG_SKYQ_RESCAN_MAX_COUNT, 0x0247001A, UINT32)                                    \
    KEY(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, 0x0FF70012, UINT64)

/// Keys with one value per scan context.
#define OXEL_CONTEXT_CONFIG_KEYS(KEY)                                            \
    KEY(OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, 0x12880001, COMPLEX)               \
    KEY(OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, 0x12880002, COMPLEX)                  \
    KEY(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, 0x12880003, COMPLEX)                \
    KEY(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST_2, 0x12880004, COMPLEX)              \
    KEY(OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST_2, 0x12880005, COMPLEX)                \
    KEY(OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST, 0x10F20006, WSTR)                \
    KEY(OXEL_CFG_SCMGR_FLAG_12810004, 0x12810004, BOOL)                          \
    KEY(OXEL_CFG_SCMGR_SCAN_SPARSE_FILE, 0x12810007, BOOL)                       \
    KEY(OXEL_CFG_SCMGR_SCAN_OFFLINE_FILE, 0x12810008, BOOL)                      \
    KEY(OXEL_CFG_SCMGR_SCAN_BOOT_SECTOR_AT_SHUTDOWN, 0x12810009, BOOL)           \
    KEY(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, 0x1281000A, BOOL)              \
    KEY(OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE, 0x1281000B, BOOL)        \
    KEY(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN_FILE_EXECUTE, 0x1281000C, BOOL) \
    KEY(OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, 0x12870001, UINT32)                   \
    KEY(OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE, 0x12870002, UINT32)             \
    KEY(OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE, 0x02870020, UINT32)         \
    KEY(OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, 0x10F1002E, BOOL)            \
    KEY(OXEL_CFG_KORAX_SCAN_BIT_MASK, 0x10F7002F, INT32)                         \
    KEY(OXEL_CFG_SCAN_FLAG_10F1000F, 0x10F1000F, BOOL)                           \
    KEY(OXEL_CFG_BACKUP_FOLDER, 0x10F20002, WSTR)                                \
    KEY(OXEL_CFG_BACKUP_FLAG, 0x12711000, BOOL)                                  \
    KEY(OXEL_CFG_ACTIVE_ACTION_FLAG, 0x12711001, BOOL)                           \
    KEY(OXEL_CFG_SPYWARE_ACTION, 0x12770002, INT32)                              \
    KEY(OXEL_CFG_COOKIE_ACTION, 0x12770003, INT32)                               \
    KEY(OXEL_CFG_TROJAN_ACTION, 0x12770004, INT32)                               \
    KEY(OXEL_CFG_CDF_ACTION, 0x1277000C, INT32)                                  \
    KEY(OXEL_CFG_UDF_ACTION, 0x1277000D, INT32)

namespace oxel {

enum ConfigKey : uint32_t {
#define OXEL_ENUMERATOR(name, id, type) name = id,
    OXEL_SYSTEM_CONFIG_KEYS(OXEL_ENUMERATOR) OXEL_CONTEXT_CONFIG_KEYS(OXEL_ENUMERATOR)
#undef OXEL_ENUMERATOR
};

struct ConfigKeyInfo {
    ConfigKey key;
    const char* name;
    ConfigValueType type;
    ConfigMode mode;  ///< Whether the key is system-wide or belongs to a scan context.
};

inline constexpr ConfigKeyInfo CONFIG_KEYS[] = {
#define OXEL_SYSTEM_ROW(name, id, type) {name, #name, CONFIG_VALUE_##type, ConfigMode::System},
#define OXEL_CONTEXT_ROW(name, id, type) {name, #name, CONFIG_VALUE_##type, ConfigMode::Context},
    OXEL_SYSTEM_CONFIG_KEYS(OXEL_SYSTEM_ROW) OXEL_CONTEXT_CONFIG_KEYS(OXEL_CONTEXT_ROW)
#undef OXEL_CONTEXT_ROW
#undef OXEL_SYSTEM_ROW
};

/// Finds a key by its full name, such as "OXEL_CFG_BACKUP_FLAG"; null when there is none.
constexpr const ConfigKeyInfo* FindConfigKey(std::string_view name) {
    const auto* found = std::ranges::find(CONFIG_KEYS, name, &ConfigKeyInfo::name);
    return found != std::end(CONFIG_KEYS) ? found : nullptr;
}

constexpr const char* ConfigKeyName(ConfigKey key) {
    const auto* found = std::ranges::find(CONFIG_KEYS, key, &ConfigKeyInfo::key);
    return found != std::end(CONFIG_KEYS) ? found->name : "";
}

/// The data id of the value of OXEL_CFG_SCMGR_RESCAN_TASKS.
inline constexpr uint32_t MSG_ID_SAVED_TASK_LIST = 0x203E9;

// The value of a folder or file list: a count, then one nested entry with its text for each path.
inline constexpr uint32_t MSG_ID_PATH_LIST_COUNT = 0x20A38;
inline constexpr uint32_t MSG_ID_PATH_LIST_ENTRY = 0x100E3;
inline constexpr uint32_t MSG_ID_PATH_LIST_TEXT = 0x20B03;

}  // namespace oxel

#undef OXEL_CONTEXT_CONFIG_KEYS
#undef OXEL_SYSTEM_CONFIG_KEYS
