#include "handlers/process/ProcessScanHandler.h"

#include <cstdint>
#include <optional>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "filescan/PlainPath.h"
#include "filescan/Requester.h"
#include "filescan/manual/DrivePreparation.h"
#include "filescan/road/DoFileScan.h"
#include "handlers/common/ExclusionTest.h"
#include "handlers/common/ItemContext.h"
#include "handlers/common/RemoteDrive.h"
#include "handlers/common/ScanTracking.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/CommonScanCache.h"
#include "scanmanager/rescan/DeferScan.h"
#include "scanmanager/settings/ScanOption.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "ProcessScanHandler::"};

/// So many objects make one step of progress.
constexpr std::uint64_t OBJECTS_PER_STEP = 10;

Status InitKora(EngineContext& context, ParamStartScan& param) {
    return OpenItemContext(context, param, RequestContextOptions(*param.control),
                           EngineCallback{CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, &EngineProcessFileCallBack},
                           EngineCallback{CMD_KORA_ENG_SET_FEEDBACK_CALLBACK, &EngineFeedbackCallBack},
                           EngineCallback{CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, &EnginePreExtractArchCallBack});
}

bool IsManualExcluded(const ParamStartScan& param, const WString& path) {
    return param.scanOption != nullptr &&
           IsExcluded(param.scanOption->exclusions, PlainPath(path.c_str()).View(), {" hit manual scan "});
}

bool IsOnUnwantedNetworkDrive(const ParamStartScan& param, const WString& path) {
    if (param.scanOption == nullptr || param.scanOption->scanNetworkDrive) {
        return false;
    }
    WCHAR volume[MAX_PATH] = {};
    if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) {
        const DWORD error = GetLastError();
        LOG_ERROR << "ProcessScanHandler GetVolumePathName failed! Error code = " << error;
        return false;
    }
    return IsRemoteDriveType(GetDriveTypeW(volume));
}

/// A file that Windows will not describe may still be open to the raw file access, now or in a deferred scan.
bool IsReachable(PluginInterfaceOrganizer* organizer, const ParamStartScan& param, const WString& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    if (!IsAcquired(param.lfa)) {
        return false;
    }
    const CLFAIoObject file(param.lfa, path, {LfaMode::Read, LfaMode::NoAccess});
    if (const Status status = AddDeferScanTask(organizer, file.GetLastError(), param.Task(), path.c_str());
        Failed(status)) {
        LOG_WARNING << "addDeferScanTaskIfNeeded failed. ret = " << status;
    }
    return file.AttributesAtOpen() != IO_FAILED;
}

void PrepareScan(FileScan& scan, const ProcessFile& file) {
    scan.data.subjectPath = file.processImagePath.c_str();
    scan.data.isFirstScan = false;  // No resource reports, unless the request asks for all of them.
    scan.record.nSubjectProcessId = file.processId;
    scan.request.lfaMode = LfaMode::LockOnAnyError;

    const RawEvent* event = scan.param.Task().event.pOxel_Raw_Event;
    if (event != nullptr && event->uiIoBufferSize != 0 && event->pucIoBuffer != nullptr) {
        scan.request.bufferSize = event->uiIoBufferSize;
        scan.request.buffer = event->pucIoBuffer;
    }
}

ScanProgressEvent ProgressEventOf(const FileScan& scan) {
    ScanProgressEvent event = scan.ProgressEvent();
    event.uProgressIncrement = ProgressIncrementOf(*scan.param.control, OBJECTS_PER_STEP);
    event.uiScanState = ScanState::Process;
    event.countedFlag = ToUnderlying(JobType::Process);
    return event;
}

}  // namespace

Status ProcessScanHandler::StartScan(ParamStartScan& param) {
    if (!IsAcquired(param.engine)) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    EngineContext context(param.engine, PROFILE);
    if (const Status status = InitKora(context, param); Failed(status)) {
        LOG_ERROR << "ProcessHandler InitKora error, iRet = " << status;
        return status;
    }
    return UnlessStopped(*param.control, context.CloseAfter(ScanEnumeratedFiles(param)));
}

Status ProcessScanHandler::ScanEnumeratedFiles(ParamStartScan& param) {
    PathSet skyqFailedPaths;
    param.skyqFailedPaths = &skyqFailedPaths;
    const ScopeExit forgetPaths([&] { param.skyqFailedPaths = nullptr; });

    const EnumProcessRequest request{{EnumFlag::EnumModule, EnumFlag::EnumCmdLineFile}, this, &param};
    if (const Status status = BuildEnumProcessRequest(m_organizer, request, EnumProcessCB); Failed(status)) {
        LOG_ERROR << "ProcessScanHandler::StartScan(): EnumerateProcess returns error!! Error code: " << status;
        return status;
    }
    return param.lastObjectStatus;
}

Status ProcessScanHandler::EnumProcessCB(EnumRecordType type, const void* record) {
    const std::optional<ProcessFile> file = ProcessFileOf(type, record);
    if (!file) {
        return OXEL_INVALID_PARAM;
    }
    LOG_TRACE << "ProcessScanHandler::EnumProcessCB(): == process name:" << file->processImagePath
              << ", module name: " << file->path << "ProcessId = " << file->processId;
    return static_cast<ProcessScanHandler*>(file->callerValue1)
        ->VisitFile(*static_cast<ParamStartScan*>(file->callerValue2), *file);
}

Status ProcessScanHandler::VisitFile(ParamStartScan& param, const ProcessFile& file) {
    PathSet* const visited = param.visitedPaths;
    if (visited != nullptr && visited->contains(VisitedKeyOf(file.path))) {
        return OXEL_SUCCESS;
    }
    const bool excluded = IsManualExcluded(param, file.path);
    if (!excluded && IsOnUnwantedNetworkDrive(param, file.path)) {
        return OXEL_SUCCESS;
    }

    const bool passedOver = excluded || HitsCommonScanCache(m_organizer, file.path.c_str());
    const Status status = passedOver ? OXEL_SUCCESS : KoraScanFile(param, file);
    param.lastObjectStatus = status;
    if (status == OXEL_MANUAL_SCAN_STOPPED) {
        return OXEL_ENUM_STOP;
    }
    if (Failed(status)) {
        return status;
    }
    if (visited != nullptr) {
        visited->insert(VisitedKeyOf(file.path));
    }
    g_pScanManager->SmartSleep().PauseScanLoop();
    return OXEL_SUCCESS;
}

Status ProcessScanHandler::KoraScanFile(ParamStartScan& param, const ProcessFile& file) {
    if (!param.control->MayContinue()) {
        return OXEL_MANUAL_SCAN_STOPPED;
    }
    FileScan scan(param, m_callbacks, JobType::Process, file.path.c_str());
    PrepareScan(scan, file);

    const std::optional<Requester> reader =
        IsRemoteDriveType(DriveTypeOfFile(file.path)) ? CallerOf(param.Task()) : std::nullopt;
    scan.request.flags.Set(KoraScanFlag::Impersonated, reader.has_value());
    RequesterScope asReader(reader, "ProcessScanHandler::KoraScanFile(): Fail to call RevertToSelfIfNeed asResult: ");
    if (!IsReachable(m_organizer, param, file.path)) {
        return OXEL_ERR_OPEN_FAILED;
    }
    const Status call = DoFileScan(scan, {.inSnaregateFolder = param.inSnaregateFolder});
    asReader.Revert();

    scan.Report(ProgressEventOf(scan));
    if (const Status status = EngineStatus(call, scan.result.status); Failed(status)) {
        LOG_ERROR << "ProcessScanHandler::KoraScanFile(): Fail to call extEngineKORA CallFunc(), ID: "
                     "CMD_KORA_ENG_SCAN_FILE, File path: "
                  << file.path << ", Error code: " << status;
        return status;
    }
    return OXEL_SUCCESS;
}

}  // namespace oxel
