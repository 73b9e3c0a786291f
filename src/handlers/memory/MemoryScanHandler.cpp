#include "handlers/memory/MemoryScanHandler.h"

#include <cstdint>
#include <string_view>
#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "handlers/common/ExclusionTest.h"
#include "handlers/common/ItemContext.h"
#include "handlers/common/RemoteDrive.h"
#include "handlers/common/ScanTracking.h"
#include "handlers/common/ScopedTrace.h"
#include "handlers/memory/ProcessList.h"
#include "platform/Log.h"
#include "platform/abi/detection/MemoryScan.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/CommonScanCache.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "MemoryScanHandler::"};
constexpr std::string_view SCAN_FAILED_TEXT = "in Ravage, KoraScanMemory failed, asStatus = ";

Status InitKora(EngineContext& context, ParamStartScan& param) {
    return OpenItemContext(context, param, BasicContextOptions(*param.control),
                           EngineCallback{CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, &EngineProcessFileCallBack},
                           EngineCallback{CMD_KORA_ENG_SET_FEEDBACK_CALLBACK, &EngineFeedbackCallBack});
}

bool IsRealtimeExcluded(WStringView imagePath) {
    return IsExcluded(ReadRealtimeScanOption()->exclusions, imagePath, {" hit real-time scan "});
}

bool IsManualExcluded(const ParamStartScan& param, WStringView imagePath) {
    if (param.scanOption == nullptr) {
        LOG_ERROR << "ERROR! ScanOption is NULL. skip looking for exclusion (ravage manual)";
        return false;
    }
    return IsExcluded(param.scanOption->exclusions, imagePath, {" hit manual scan ", " exclusion. (ravage manual)"});
}

Status SendMemoryScan(ParamStartScan& param, RunningProcess process, KoraCallbackData& data) {
    const KoraMemoryScanRequest request{
        .context = param.engineContext, .processId = process.id, .imagePath = process.imagePath, .callbackData = &data};
    Status answer{};
    // Not noted as the item's failed scan call: a manual scan's own outcome tells whether its processes were scanned.
    const Status call = param.engine->CallFunc(CMD_KORA_ENG_SCAN_MEMORY, &request, &answer);
    return EngineStatus(call, answer);
}

void TellPeerOfDetection(PluginInterfaceOrganizer* organizer, const WCHAR* imagePath) {
    const MemoryDetectionNotice notice{.imagePath = imagePath,
                                       .imagePathLength = static_cast<std::uint32_t>(WStringView(imagePath).size())};
    std::ignore =
        PluginInterfaceClass(organizer, ID_INTERFACE_MEMORY_SCAN_PEER).CallFunc(CMD_MEMORY_PEER_DETECTION, &notice);
}

}  // namespace

/// One manual scan's walk over the processes. Some processes always refuse to be read (the protected ones), so one
/// that fails does not fail the scan, whichever list the processes came from and wherever it stood in it.
struct MemoryScanHandler::ManualSweep {
    /// A failure when the engine was given processes and scanned none of them.
    Status Outcome() const { return scannedAny ? OXEL_SUCCESS : lastFailure; }

    ParamStartScan& param;
    bool scannedAny = false;
    Status lastFailure = OXEL_SUCCESS;
};

MemoryScanHandler::MemoryScanHandler(PluginInterfaceOrganizer* organizer)
    : ScanHandler(HandlerId::Memory, organizer), m_callbacks(organizer), m_actionTakers(organizer) {}

Status MemoryScanHandler::StartScan(ParamStartScan& param) {
    const ScopedTrace trace("MemoryScanHandler::StartScan");
    switch (param.control->kind) {
        case RequestKind::Manual:
            return UnlessStopped(*param.control, RavageManualScan(param));
        case RequestKind::RealtimeMemory:
            return RavageRealtimeScan(param);
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

Status MemoryScanHandler::RavageRealtimeScan(ParamStartScan& param) {
    const RunningProcess process{param.item->process.processId, param.item->locator};
    if (process.imagePath != nullptr && IsRealtimeExcluded(process.imagePath)) {
        LOG_TRACE << "file is in the exclusion list";
        return OXEL_SKIP_EXCLUDED;
    }
    if (!IsAcquired(param.engine)) {
        LOG_ERROR << "in RTS, KORA interface is not ready. asStatus = " << OXEL_ERR_INTERFACE_MISSING;
        return OXEL_ERR_INTERFACE_MISSING;
    }

    EngineContext context(param.engine, PROFILE);
    Status status = InitKora(context, param);
    if (Failed(status)) {
        LOG_ERROR << "in Ravage, InitKora failed, asStatus = " << status;
    } else if (status = KoraScanMemory(param, process); Failed(status)) {
        LOG_ERROR << SCAN_FAILED_TEXT << status;
    }
    return CloseItemContext(context, status, "in Ravage, DeInitKora failed, iRetDeinit = ");
}

Status MemoryScanHandler::RavageManualScan(ParamStartScan& param) {
    if (!IsAcquired(param.engine)) {
        LOG_ERROR << "RavageManualScan() KORA interface is not ready. asStatus = " << OXEL_ERR_INTERFACE_MISSING;
        return OXEL_ERR_INTERFACE_MISSING;
    }
    EngineContext context(param.engine, PROFILE);
    if (const Status status = InitKora(context, param); Failed(status)) {
        LOG_ERROR << "RavageManualScan() InitKora failed, asStatus = " << status;
        return status;
    }

    ManualSweep sweep{.param = param};
    const auto scan = [&](RunningProcess process) { std::ignore = RavageDoManualScan(sweep, process); };
    const Status status = ScanProcessListFromSysInfo(m_organizer, scan) ? OXEL_SUCCESS : ScanEnumeratedProcesses(sweep);
    return context.CloseAfter(Failed(status) ? status : sweep.Outcome());
}

Status MemoryScanHandler::ScanEnumeratedProcesses(ManualSweep& sweep) {
    LOG_TRACE << "start to enum process via KitEnum instead of KitSysInfo";
    const Status status =
        BuildEnumProcessRequest(m_organizer, {.callerValue1 = this, .callerValue2 = &sweep}, EnumProcessCB);
    if (Failed(status)) {
        LOG_ERROR << "RavageManualScan(): EnumerateProcess returns error!! Error code: " << status;
    }
    return status;
}

Status MemoryScanHandler::EnumProcessCB(EnumRecordType type, const void* record) {
    const auto* process = type == EnumRecordType::Process ? static_cast<const EnumProcessRecord*>(record) : nullptr;
    if (process == nullptr || ViewOrEmpty(process->imagePath).empty()) {
        LOG_ERROR << "MemoryScanHandler::EnumProcessCB(): == process name is null or empty string!";
        return OXEL_INVALID_PARAM;
    }
    LOG_TRACE << "MemoryScanHandler::EnumProcessCB(): == process name:" << process->imagePath;
    auto& handler = *static_cast<MemoryScanHandler*>(process->callerValue1);
    auto& sweep = *static_cast<ManualSweep*>(process->callerValue2);
    return sweep.param.lastObjectStatus = handler.RavageDoManualScan(sweep, {process->processId, process->imagePath});
}

Status MemoryScanHandler::RavageDoManualScan(ManualSweep& sweep, RunningProcess process) {
    ParamStartScan& param = sweep.param;
    if (!param.control->MayContinue()) {
        return OXEL_ENUM_STOP;
    }
    LOG_TRACE << "ravage DoManualScan target id = " << process.id << "; fullpath = " << process.imagePath;
    if (IsManualExcluded(param, process.imagePath)) {
        LOG_TRACE << "SKIP! due to exclusion setting. [ravage DoManualScan]";
        return OXEL_SKIP_EXCLUDED;
    }
    if (HitsCommonScanCache(m_organizer, process.imagePath)) {
        LOG_TRACE << "SKIP! HITS common scan cache. [ravage DoManualScan]";
        return OXEL_SUCCESS;
    }

    const Status status = KoraScanMemory(param, process);
    if (Failed(status)) {
        LOG_WARNING << SCAN_FAILED_TEXT << status << ",pid = " << process.id;
        sweep.lastFailure = status;
    } else {
        sweep.scannedAny = true;
    }
    ScanManager::ReportScanProgress(*param.control, {.currentObject = process.imagePath,
                                                     .uProgressIncrement = 1,
                                                     .uProgressUpperBound = param.item->progressUpperBound,
                                                     .task = &param.Task(),
                                                     .uiScanState = ScanState::Memory});
    return status;
}

Status MemoryScanHandler::KoraScanMemory(ParamStartScan& param, RunningProcess process) {
    const ScopedTrace trace("MemoryScanHandler::KoraScanMemory");
    if (process.imagePath == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    DetectionRecord record;
    record.resource.request = &param.Task();
    KoraCallbackData data{.m_pParamStartScan = &param,
                          .m_JobType = JobType::Process,
                          .subjectPath = process.imagePath,
                          .processFileCallback = &m_callbacks.processFile,
                          .feedbackCallback = &m_callbacks.feedback,
                          .m_pKoraScanParameter = &record};

    const RemoteFileImpersonation asProcess(process.imagePath, 0, process.id);
    const Status scanStatus = SendMemoryScan(param, process, data);
    const bool decided = data.flags.Has(CallbackFlag::ActionDecided);
    const bool detected = record.flag.Has(RecordFlag::Detected);
    const Status actionStatus = decided ? RavageTakeAction(param, process, record, m_actionTakers) : OXEL_SUCCESS;
    if (detected) {
        TellPeerOfDetection(m_organizer, process.imagePath);
    }
    // Memory that could not be scanned has an action too, its report. That it was sent does not make the scan good.
    return IsScanSuccess(scanStatus) || (decided && detected) ? actionStatus : scanStatus;
}

}  // namespace oxel
