// The rows of the metrics counter table. A row's name is its key in the metrics library, and the position of an event
// or scan-type row in its group is its id in the metrics report: append, never reorder.
#pragma once

#include <cstdint>

/// An event row is named like its enumerator.
#define OXEL_EVENT_METRICS(ROW)                   \
    ROW(ScanTaskComplete)                         \
    ROW(ScanTaskFail)                             \
    ROW(RealtimeScanFileSuccess)                  \
    ROW(RealtimeScanFileOtherFail)                \
    ROW(RealtimeScanRemoteFileSuccess)            \
    ROW(RealtimeScanRemoteFileOtherFail)          \
    ROW(RealtimeScanSkipFolderExclusion)          \
    ROW(RealtimeScanSkipFileExclusion)            \
    ROW(RealtimeScanGetFileAttributeFail)         \
    ROW(RealtimeScanFileSkipOthers)               \
    ROW(RealtimeScanFileRescan)                   \
    ROW(RealtimeScanFileRescanTaskCreated)        \
    ROW(RealtimeScanFileOfflineRescanTaskCreated) \
    ROW(ManualScanFileSuccess)                    \
    ROW(ManualScanFileOtherFail)                  \
    ROW(ManualScanRemoteFileSuccess)              \
    ROW(ManualScanRemoteFileOtherFail)            \
    ROW(ManualScanSkipFolderExclusion)            \
    ROW(ManualScanSkipFileExclusion)              \
    ROW(ManualScanFileSkipOthers)                 \
    ROW(ManualScanFileRescan)                     \
    ROW(ManualScanFileOfflineRescanSuccess)       \
    ROW(ManualScanFileOfflineRescanFail)          \
    ROW(ManualScanFileRescanTaskCreated)          \
    ROW(ManualScanFileOfflineRescanTaskCreated)   \
    ROW(ManualScanFileSkipCacheHit)               \
    ROW(RealtimeScanFileNotExist)                 \
    ROW(RealtimeScanRemoteFileNotExist)           \
    ROW(RealtimeScanFileAccessDeny)               \
    ROW(RealtimeScanRemoteFileAccessDeny)         \
    ROW(RealtimeScanFileSharingViolation)         \
    ROW(RealtimeScanRemoteFileSharingViolation)   \
    ROW(RealtimeScanGetRemoteFileAttributeFail)   \
    ROW(RealtimeScanSkipNetworkDrive)             \
    ROW(RealtimeScanSkipExtensionExclusion)       \
    ROW(ManualScanFileNotExist)                   \
    ROW(ManualScanRemoteFileNotExist)             \
    ROW(ManualScanFileAccessDeny)                 \
    ROW(ManualScanRemoteFileAccessDeny)           \
    ROW(ManualScanFileSharingViolation)           \
    ROW(ManualScanRemoteFileSharingViolation)     \
    ROW(ManualScanGetFileAttributeFail)           \
    ROW(ManualScanGetRemoteFileAttributeFail)     \
    ROW(ManualScanSkipNetworkDrive)               \
    ROW(ManualScanSkipExtensionExclusion)         \
    ROW(AMSIFileScanSuccess)                      \
    ROW(AMSIFileScanFailed)                       \
    ROW(ManualScanProcessRescanTaskCreated)       \
    ROW(ManualScanProcessMemoryScanSuccess)       \
    ROW(ManualScanProcessMemoryScanFail)          \
    ROW(ManualScanProcessMemoryScanVirusFound)    \
    ROW(RealtimeScanProcessMemoryScanSuccess)     \
    ROW(RealtimeScanProcessMemoryScanFail)        \
    ROW(RealtimeScanProcessMemoryScanVirusFound)

#define OXEL_SCAN_TYPE_METRICS(ROW)                                                        \
    ROW(ScanTypeVulnerabilityAssessment, "QV_METRICS_SCAN_TYPE_VULUNERABILITY_ASSESSMENT") \
    ROW(ScanTypeTrojan, "QV_METRICS_SCAN_TYPE_TROJAN_SCAN")                                \
    ROW(ScanTypeProcess, "QV_METRICS_SCAN_TYPE_PROCESS_SCAN")                              \
    ROW(ScanTypeBoot, "QV_METRICS_SCAN_TYPE_BOOT_SCAN")                                    \
    ROW(ScanTypeRtsFile, "QV_METRICS_SCAN_TYPE_RTS_FILE_SCAN")                             \
    ROW(ScanTypeManualFile, "QV_METRICS_SCAN_TYPE_MANUAL_FILE_SCAN")                       \
    ROW(ScanTypeSpyware, "QV_METRICS_SCAN_TYPE_SPYWARE_SCAN")                              \
    ROW(ScanTypePolicyEnforcement, "QV_METRICS_SCAN_TYPE_POLICY_ENFORCEMENT")              \
    ROW(ScanTypeDriver, "QV_METRICS_SCAN_TYPE_DRIVER_SCAN")                                \
    ROW(ScanTypeMemory, "QV_METRICS_SCAN_TYPE_MEMORY_SCAN")                                \
    ROW(ScanTypeCobra, "QV_METRICS_SCAN_TYPE_COBRA_SCAN")                                  \
    ROW(ScanTypeViper, "QV_METRICS_SCAN_TYPE_VIPER_SCAN")                                  \
    ROW(ScanTypeAmsiFile, "QV_METRICS_SCAN_TYPE_AMSI_FILE_SCAN")                           \
    ROW(ScanTypeRescanFile, "QV_METRICS_SCAN_TYPE_RESCAN_FILE_SCAN")                       \
    ROW(ScanTypeOfflineRescanFile, "QV_METRICS_SCAN_TYPE_OFFLINE_RESCAN_FILE_SCAN")        \
    ROW(ScanTypeRtsProcessMemory, "QV_METRICS_SCAN_TYPE_RTS_PROCESS_MEMORY_SCAN")          \
    ROW(ScanTypeManualProcessMemory, "QV_METRICS_SCAN_TYPE_MANUAL_PROCESS_MEMORY_SCAN")

#define OXEL_AMSI_METRICS(ROW)                                                \
    ROW(AmsiBufferSizeOversize, "QV_METRICS_AMSI_BUFFER_SIZE_OVERSIZE")       \
    ROW(AmsiBufferSizeBelow1MB, "QV_METRICS_AMSI_BUFFER_SIZE_BELOW_1MB")      \
    ROW(AmsiBufferSize1MBTo4MB, "QV_METRICS_AMSI_BUFFER_SIZE_1MB_TO_4MB")     \
    ROW(AmsiBufferSize4MBTo8MB, "QV_METRICS_AMSI_BUFFER_SIZE_4MB_TO_8MB")     \
    ROW(AmsiBufferSize8MBTo12MB, "QV_METRICS_AMSI_BUFFER_SIZE_8MB_TO_12MB")   \
    ROW(AmsiBufferSize12MBTo16MB, "QV_METRICS_AMSI_BUFFER_SIZE_12MB_TO_16MB") \
    ROW(AmsiBufferSize16MBTo20MB, "QV_METRICS_AMSI_BUFFER_SIZE_16MB_TO_20MB") \
    ROW(AmsiBufferSize20MBTo24MB, "QV_METRICS_AMSI_BUFFER_SIZE_20MB_TO_24MB") \
    ROW(AmsiBufferSize24MBTo28MB, "QV_METRICS_AMSI_BUFFER_SIZE_24MB_TO_28MB") \
    ROW(AmsiBufferSize28MBTo32MB, "QV_METRICS_AMSI_BUFFER_SIZE_28MB_TO_32MB") \
    ROW(AmsiScanTimeLongTimeScan, "QV_METRICS_AMSI_SCAN_TIME_LONG_TIME_SCAN") \
    ROW(AmsiScanTime1S, "QV_METRICS_AMSI_SCAN_TIME_1S")                       \
    ROW(AmsiScanTime2S, "QV_METRICS_AMSI_SCAN_TIME_2S")                       \
    ROW(AmsiScanTime3S, "QV_METRICS_AMSI_SCAN_TIME_3S")

namespace oxel {

enum class Metric : uint8_t {
#define OXEL_ENUMERATOR(row, ...) row,
    OXEL_EVENT_METRICS(OXEL_ENUMERATOR) OXEL_SCAN_TYPE_METRICS(OXEL_ENUMERATOR) OXEL_AMSI_METRICS(OXEL_ENUMERATOR)
#undef OXEL_ENUMERATOR
};

/// Indexed by `Metric`.
inline constexpr const char* METRIC_NAMES[] = {
#define OXEL_OWN_NAME(row) #row,
#define OXEL_GIVEN_NAME(row, name) name,
    OXEL_EVENT_METRICS(OXEL_OWN_NAME) OXEL_SCAN_TYPE_METRICS(OXEL_GIVEN_NAME) OXEL_AMSI_METRICS(OXEL_GIVEN_NAME)
#undef OXEL_GIVEN_NAME
#undef OXEL_OWN_NAME
};

}  // namespace oxel

#undef OXEL_AMSI_METRICS
#undef OXEL_SCAN_TYPE_METRICS
#undef OXEL_EVENT_METRICS
