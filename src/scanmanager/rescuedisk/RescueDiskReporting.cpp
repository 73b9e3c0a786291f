/*
 * Turns one parsed rescue disk entry into a detection record and sends it to the action manager.
 * The backup is copied first, since a successful copy changes the path that the record then points
 * to. Two tables translate the report's words into a threat type and into an action with its
 * result; a word that neither table knows still yields a record. The entry and the task record
 * must live until the notification returns, because the detection record only points at them.
 */
#include "scanmanager/rescuedisk/RescueDiskReporting.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/ScopedScanParameter.h"
#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/module/TaskRecord.h"
#include "scanmanager/rescuedisk/QuarantineReport.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel {
namespace {

constexpr std::string_view RESCUE_DISK_TRACKING_ID = "00000002-000D-0000-0000-000000000001";

struct MajorType {
    WStringView text;
    ThreatType threatType;
};

// Compared exactly, case included: "virus" finds nothing and ends as Unknown.
constexpr std::array MAJOR_TYPES{
    MajorType{TEXT("Virus"), ThreatType::Virus},     MajorType{TEXT("Spyware"), ThreatType::Spyware},
    MajorType{TEXT("Trojan"), ThreatType::Trojan},   MajorType{TEXT("Test_Virus"), ThreatType::Virus},
    MajorType{TEXT("Packer"), ThreatType::Packer},   MajorType{TEXT("Joke"), ThreatType::Other},
    MajorType{TEXT("Generic"), ThreatType::Generic}, MajorType{TEXT("Other"), ThreatType::Other},
};

struct Outcome {
    WStringView text;
    ActionCode action;
    Status result;
};

// An action stands here once for each way it may end: "Deleted" is Delete with OXEL_SUCCESS,
// "Unable to delete" is Delete with OXEL_ERR_FAIL.
constexpr std::array OUTCOMES{
    Outcome{TEXT("Cleaned"), ActionCode::Clean, OXEL_KORA_CLEANED},
    Outcome{TEXT("Deleted"), ActionCode::Delete, OXEL_SUCCESS},
    Outcome{TEXT("Unable to delete"), ActionCode::Delete, OXEL_ERR_FAIL},
    Outcome{TEXT("Unable to clean"), ActionCode::Clean, OXEL_ERR_FAIL},
};

ThreatType MajorTypeToThreatType(WStringView majorType) {
    const auto* const found = std::ranges::find(MAJOR_TYPES, majorType, &MajorType::text);
    return found != MAJOR_TYPES.end() ? found->threatType : ThreatType::Unknown;
}

/// The name comes from the report, and the copy overwrites: it must not lead out of the folder or into a stream.
bool IsPlainFileName(WStringView name) {
    // The caller has already cut the name behind its last backslash, so what remains to be refused
    // is the parent folder, a forward slash, and a colon as in "a.txt:b".
    return name != TEXT("..") && name.find_first_of(TEXT("/:")) == WStringView::npos;
}

// On success the entry's backup path becomes that of the copy. After a refusal or a failed copy it
// stays as the report gave it. Both refusals set the last error themselves, because the log line
// at the end prints it for them as well as for CopyFileW.
void CopyToQuarantine(RescueDiskEntry& entry) {
    WString destination;
    const bool expanded = GetFullEnvVarString(TEXT("%oxel_quarantine_path%"), destination, false);
    if (!destination.ends_with(TEXT('\\'))) {
        destination += TEXT('\\');
    }
    // "D:\backup\a.bin" gives "a.bin". A path without a backslash, or one that ends in it, gives
    // an empty name, and the destination is then the folder itself, which CopyFileW cannot write
    // as a file.
    const std::size_t separator = entry.backupPath.rfind(TEXT('\\'));
    const WString name = separator != WString::npos ? entry.backupPath.substr(separator + 1) : WString();
    destination += name;

    if (!expanded || !IsFullWindowsPath(destination)) {
        SetLastError(ERROR_PATH_NOT_FOUND);  // Without the data folder, the copy would be reported where it is not.
    } else if (!IsPlainFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
    } else if (CopyFileW(entry.backupPath.c_str(), destination.c_str(), FALSE)) {
        entry.backupPath = destination;
        return;
    }
    LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Error)
        << "Copy " << entry.backupPath << " to " << destination << " failed!!!, GetLastError() = " << GetLastError();
}

/// The record points into `entry` and at `request`.
void FillDetectionRecord(const RescueDiskEntry& entry, KoraScanParameter& record, TaskRecord* request) {
    record.tScanTime = entry.sessionTime;
    record.flag.Set(RecordFlag::FromRescueDisk);
    record.threat.type = MajorTypeToThreatType(entry.majorType);
    SetFieldText(record.threat.wszName, entry.detectionName);
    record.resource.nType = ResourceType::File;
    record.resource.pwszLocation = entry.sourcePath.c_str();
    record.resource.request = request;
    record.result.callbackId = KoraCallbackId::Scan;
    // Either the copy in the quarantine folder or, when the copy failed, the path from the report.
    record.pwszBackupPath = entry.backupPath.c_str();
    record.backupFlags = BackupFlag::BackupPresent;

    const auto* const outcome = std::ranges::find(OUTCOMES, entry.result, &Outcome::text);
    // An unknown result leaves the action fields as the record was built with them, and the
    // detection is still sent.
    if (outcome == OUTCOMES.end()) {
        LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Error) << entry.result << " is not in the defined set.";
        return;
    }
    // Nothing came before this action here, so the previous pair repeats the current one:
    // "Cleaned" puts Clean and OXEL_KORA_CLEANED into both.
    record.result.nPreviousAction = record.result.nAction = outcome->action;
    record.result.nPreviousActionResult = record.result.nActionResult = outcome->result;
}

}  // namespace

Status ReportEntry(PluginInterfaceOrganizer* organizer, RescueDiskEntry& entry) {
    // Has to precede FillDetectionRecord: the record keeps the c_str() of the backup path, and
    // assigning a new path afterwards could leave that pointer dangling.
    CopyToQuarantine(entry);

    TaskRecord request;
    SetFieldText(request.header.ContextId, RESCUE_DISK_TRACKING_ID);
    SetFieldText(request.trackingId, RESCUE_DISK_TRACKING_ID);
    ScopedScanParameter record;
    FillDetectionRecord(entry, record, &request);

    const PluginInterfaceClass actionManager(organizer, ID_INTERFACE_ACTION_MANAGER);
    // By now the backup has been copied; only the report is given up.
    if (!actionManager.IsAcquired()) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    record.resource.flags.Set(ResourceFlag::SystemClean, entry.systemClean);
    // Independent of the action recorded above: an entry with "Unable to clean" and systemClean
    // set carries Clean as its action and Delete as the suggestion.
    record.result.nSuggestedAction = entry.systemClean ? ActionCode::Delete : ActionCode::LogOnly;
    const KoraActionRequest action{.request = &request, .records = &record};
    // The status of the call is dropped, so success means only that the action manager could be
    // acquired.
    std::ignore = actionManager.CallFunc(NOTIFY_ID_DO_ACTION, &action);
    return OXEL_SUCCESS;
}

}  // namespace oxel
