// The records of one file's scan, which live together on the stack of the thread that scans it.
#pragma once

#include <windows.h>

#include <string_view>

#include "callbacks/KoraCallbackData.h"
#include "callbacks/OXEL_KoraProcessFileCallback.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "callbacks/record/DetectionRecord.h"
#include "platform/SdkNames.h"
#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// The objects that answer the engine during a handler's scans. They outlive every one of them.
struct FileScanCallbacks {
    explicit FileScanCallbacks(PluginInterfaceOrganizer* organizer) : processFile(organizer), feedback(organizer) {}

    OXEL_KoraProcessFileCallback processFile;
    OXEL_KoraFeedbackCallback feedback;
};

/// Its records point at each other, so it stays where it was made.
struct FileScan {
    /// `path` and `callbacks` are borrowed. The request is for a plain scan in the parameter's engine context.
    FileScan(ParamStartScan& startParam, FileScanCallbacks& callbacks, JobType jobType, const WCHAR* path);

    /// Makes the id that ties together the reports of this scan. A failure is logged, and the scan goes on without.
    void AssignCorrelationId();

    /// Without the record a suspicious file gets no deep scan. A failure is logged.
    void ProvideDeepScanRecord();

    /// Copies the request's marks into the record, and sets the flags that follow from the settings.
    void SetRealtimeScanFlags(bool inSnaregateFolder);

    /// Lets the callbacks leave a file that needs cleaning to the restore engine, where that is there and switched on.
    void AllowRestoreIf(bool enabledForThisKindOfScan);

    /// Tells the engine and the action manager that the file is read as its requester.
    void MarkImpersonated();

    /// The progress notice of this file, not yet counted as any kind of job.
    [[nodiscard]] ScanProgressEvent ProgressEvent() const;

    /// Reports the file to the scan's progress or, when its cloud query failed, has it scanned again later.
    void Report(const ScanProgressEvent& event);

    [[nodiscard]] const WCHAR* Path() const { return request.path; }

    ParamStartScan& param;
    DetectionRecord record;
    KoraCallbackData data;
    KoraScanFileRequest request;
    KoraScanResult result;
    bool skyqRescan = false;  ///< The scan ended because a cloud query failed.
};

/// Sends CMD_KORA_ENG_SCAN_FILE and gives the status of the call. That of the scan is in `result`.
Status SendScanRequest(const ParamStartScan& param, const KoraScanFileRequest& request, KoraScanResult& result);

/// The progress notice of any file of the parameter's item.
[[nodiscard]] ScanProgressEvent FileProgressEvent(const ParamStartScan& param, const WCHAR* path);

/// An object that the engine chose to skip is no failure, though its status is negative.
[[nodiscard]] constexpr bool IsScanSuccess(Status status) {
    return Succeeded(status) || status == OXEL_KORA_SKIPPED;
}

/// Whether the file is going to be scanned again for the sake of its cloud query.
[[nodiscard]] constexpr bool IsRescanPending(const KoraScanResult& result) {
    return result.skyq.mode == SkyqRescanMode::OfflineQueue || result.skyq.mode == SkyqRescanMode::TaskManager;
}

[[nodiscard]] constexpr bool IsEncrypted(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_ENCRYPTED) != 0;
}

/// Marks a placeholder, whose content would have to be fetched from elsewhere.
inline constexpr DWORD RECALL_ATTRIBUTES = FILE_ATTRIBUTE_RECALL_ON_OPEN | FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS;

/// What a failed scan of a file is logged with, behind the name of whoever logs it and before the path.
inline constexpr std::string_view SCAN_FAILURE_TEXT =
    "Fail to call extEngineKORA CallFunc(), ID: CMD_KORA_ENG_SCAN_FILE/CMD_KORA_ENG_SCAN_HANDLE, File path: ";

}  // namespace oxel
