// The store of the system-wide settings. It knows nothing of keys: the table in keys/ maps those to its fields.
#pragma once

#include <cstdint>

#include "platform/WString.h"
#include "scanmanager/filters/Exclusions.h"
#include "scanmanager/settings/Setting.h"

namespace oxel {

/// The numbers and switches that have no rule, each with its default.
struct SystemSettings {
    // Cloud-assisted scanning.
    Setting<bool> skyqFeatureEnabled{false};
    Setting<uint32_t> skyqRescanMaxCount{5000};
    Setting<bool> censusQueryEnabled{true};

    // Real-time scans.
    Setting<bool> realtimeFeatureEnabled{false};
    Setting<bool> forceScanSelfExtract{false};
    Setting<uint32_t> maxSizeToScanSelfExtract{0};
    Setting<uint32_t> maxSizeToScanJar{0};
    Setting<bool> disableRemoteNonPeFileScan{true};
    Setting<bool> deferScanEnabled{false};
    Setting<int64_t> deferScanSetting{5};
    Setting<bool> asyncScanActionEnabled{false};
    Setting<uint32_t> asyncScanActionThreadCount{0};

    // Manual scans.
    Setting<uint32_t> manualScanTimeToSleepMs{20};
    Setting<uint32_t> smartSleepLevel{0};  ///< A `SmartSleepMode` as configured, or `SMART_SLEEP_AUTOMATIC`.
    Setting<bool> useLfaIrpApi{false};     ///< OXEL_CFG_SCMGR_FLAG_281000A.
    Setting<bool> useLfaHiveApi{false};    ///< OXEL_CFG_SCMGR_FLAG_2810009.
    Setting<bool> multiThreadEnabled{false};
    Setting<uint32_t> multiThreadBufferCount{5};
    Setting<uint32_t> multiThreadThreadCount{2};
    Setting<uint32_t> multiThreadLcnThreshold{10000};
    Setting<uint32_t> multiThreadBufferSize{0x300000};

    // The change journal.
    Setting<bool> journalScanEnabled{true};
    Setting<bool> journalAutoActivate{false};
    Setting<bool> journalAutoDeactivate{true};
    Setting<bool> journalAbsoluteTimeout{false};
    Setting<bool> journalSupportsReboot{true};

    // The right-click scan cache.
    Setting<bool> rclkScanCacheEnabled{true};
    Setting<uint32_t> rclkScanCacheTimeToLiveSeconds{3600};
    Setting<uint32_t> rclkScanCachePurgeWaitSeconds{1800};

    // Cleaning and restoring.
    Setting<uint16_t> recursiveCleanLimit{30};
    Setting<bool> realtimeSystemCleanEnabled{true};
    Setting<bool> krbEnabled{false};
    Setting<bool> realtimeKrbCleanEnabled{false};
    Setting<bool> manualKrbCleanEnabled{false};
    Setting<bool> realtimePeDifEnabled{false};   ///< OXEL_CFG_SCMGR_FLAG_2810006.
    Setting<bool> manualPeDifEnabled{false};     ///< OXEL_CFG_SCMGR_FLAG_2810007.
    Setting<bool> flag2810008{false};            ///< Only carried.
    Setting<bool> marksRealtimeArchives{false};  ///< OXEL_CFG_SCMGR_FLAG_2810014: flags a real-time archive result.

    // Census scans.
    Setting<bool> manualCobraEnabled{true};
    Setting<bool> realtimeCobraEnabled{false};
    Setting<uint32_t> cobraTimeWindowSeconds{120};
    Setting<uint32_t> cobraQueueSize{1000};
    Setting<uint32_t> cobraPrevalenceThreshold{5};
    Setting<uint32_t> cobraMaturityThreshold{5};
    Setting<bool> viperScanDll{false};

    // Detections and their reports.
    Setting<bool> koraDetectionWithNfcCheck{false};
    Setting<uint32_t> moltDedupMinLevel{2};
    Setting<bool> cdfDetectionChecksWhitelist{true};
    Setting<bool> udfDetectionChecksWhitelist{false};
    Setting<bool> queryDomainAccount{false};
    Setting<bool> queryUserSid{false};
    Setting<bool> fileSizeLimitationInReport{true};
    Setting<bool> reportMd5{false};
    Setting<bool> reportSha256{false};
    Setting<uint32_t> detectionLogEnrichmentLevel{0};
    Setting<uint32_t> suspiciousTriggerMask{0};
    Setting<bool> asyncFeedbackEnabled{false};
    Setting<uint64_t> rampartRegAmDetection{0};
};

/// Numbers and switches are read as plain members, without a lock: `if (g_cSCMGSystemConfig.reportMd5)`. A setting that
/// has a rule, and every text, is behind a getter and a setter. No other lock is taken while the store's lock is held.
class ScanManagerSystemCfg : public SystemSettings {
public:
    /// The smart-sleep level that lets each manual scan choose the mode by its priority.
    static constexpr uint32_t SMART_SLEEP_AUTOMATIC = 100;

    /// Puts every setting back to its default, in place: a thread that a shutdown gave up on may still read them.
    void Reset();

    /// The estimated number of files of a full manual scan. A count of 35000 or less is ignored.
    uint64_t GetTotalFileScanCount() const { return m_totalFileScanCount; }
    void UpdateTotalFileScanCount(uint64_t count);

    /// Bit 0 opens archives on a write access, bit 1 on any other. Any non-zero configured value sets both.
    uint32_t GetCompressScanMode() const { return m_compressScanMode; }
    void SetCompressScanMode(uint32_t configured);

    /// In minutes, never below 5.
    uint32_t GetJournalTimeout() const { return m_journalTimeoutMinutes; }
    void SetJournalTimeout(uint32_t minutes);

    /// In milliseconds, at most 3000.
    uint32_t GetAsyncScanActionDelay() const { return m_asyncScanActionDelayMs; }
    void SetAsyncScanActionDelay(uint32_t milliseconds);

    WString GetJournalTestPath() const;
    void SetJournalTestPath(const WString& path);

    WString GetRescueDiskLogFolder() const;
    void SetRescueDiskLogFolder(const WString& folder);

    /// What the census scans pass over. Each setter takes the configured text, whose entries are separated by ";".
    SharedView<Exclusions> SnakeExclusions() const { return {m_snakeExclusions, m_lock}; }
    void SetSnakeExcludedFolders(const WString& list);
    void SetSnakeExcludedFiles(const WString& list);
    void SetSnakeExcludedExtensions(const WString& list);

private:
    static constexpr uint64_t MIN_TOTAL_FILE_SCAN_COUNT = 35000;
    static constexpr uint32_t DEFAULT_JOURNAL_TIMEOUT_MINUTES = 60;
    static constexpr uint32_t DEFAULT_ASYNC_SCAN_ACTION_DELAY_MS = 100;

    /// Swaps the value in under the lock, so that the old one is freed outside it.
    template <class T>
    void Replace(T& field, T value);

    Setting<uint64_t> m_totalFileScanCount{MIN_TOTAL_FILE_SCAN_COUNT};
    Setting<uint32_t> m_compressScanMode{0};
    Setting<uint32_t> m_journalTimeoutMinutes{DEFAULT_JOURNAL_TIMEOUT_MINUTES};
    Setting<uint32_t> m_asyncScanActionDelayMs{DEFAULT_ASYNC_SCAN_ACTION_DELAY_MS};

    WString m_journalTestPath;
    WString m_rescueDiskLogFolder;
    Exclusions m_snakeExclusions;
    /// Guards the three above; kept off the settings' cache lines.
    alignas(CACHE_LINE_SIZE) mutable SharedMutex m_lock;
};

extern ScanManagerSystemCfg g_cSCMGSystemConfig;

/// Puts every setting back to the value that a freshly loaded module starts with, so that a module initialised again in
/// the same process does not carry the last life's settings (a switch that the load only ever turns on would stay on).
/// A thread that still reads them meanwhile reads either value, and a text's reader holds the reset back.
void ResetSystemConfig();

}  // namespace oxel
