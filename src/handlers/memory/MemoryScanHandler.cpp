#include "handlers/memory/MemoryScanHandler.h"

#include <cstdint>
#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "handlers/common/ExclusionTest.h"
#include "handlers/common/ItemContext.h"
#include "handlers/common/RemoteDrive.h"
#include "handlers/common/ScopedTrace.h"
#include "handlers/memory/ProcessList.h"
#include "platform/Log.h"
#include "platform/abi/MemoryScan.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/CommonScanCache.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "MemoryScanHandler::"};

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

Status SendMemoryScan(const ParamStartScan& param, RunningProcess process, KoraCallbackData& data) {
    const KoraMemoryScanRequest request{
        .context = param.engineContext, .processId = process.id, .imagePath = process.imagePath, .callbackData = &data};
    Status answer{};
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

MemoryScanHandler::MemoryScanHandler(PluginInterfaceOrganizer* organizer)
    : ScanHandler(HandlerId::Memory, organizer), m_callbacks(organizer), m_actionTakers(organizer) {}

Status MemoryScanHandler::StartScan(ParamStartScan& param) {
    const ScopedTrace trace("MemoryScanHandler::StartScan");
    switch (param.control->kind) {
        case RequestKind::Manual:
            return RavageManualScan(param);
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
        LOG_ERROR << "in Ravage, KoraScanMemory failed, asStatus = " << status;
    }

    const Status closed = context.Close();
    if (Failed(closed)) {
        LOG_ERROR << "in Ravage, DeInitKora failed, iRetDeinit = " << closed;
    }
    return Failed(status) ? status : closed;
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

    const auto scan = [&](RunningProcess process) { std::ignore = RavageDoManualScan(param, process); };
    if (ScanProcessListFromSysInfo(m_organizer, scan)) {
        return context.Close();
    }
    return context.CloseAfter(ScanEnumeratedProcesses(param));
}

Status MemoryScanHandler::ScanEnumeratedProcesses(ParamStartScan& param) {
    LOG_TRACE << "start to enum process via KitEnum instead of KitSysInfo";
    const Status status =
        BuildEnumProcessRequest(m_organizer, {.callerValue1 = this, .callerValue2 = &param}, EnumProcessCB);
    if (Failed(status)) {
        LOG_ERROR << "RavageManualScan(): EnumerateProcess returns error!! Error code: " << status;
        return status;
    }
    return param.lastObjectStatus;
}

Status MemoryScanHandler::EnumProcessCB(EnumRecordType type, const void* record) {
    const auto* process = type == EnumRecordType::Process ? static_cast<const EnumProcessRecord*>(record) : nullptr;
    if (process == nullptr || ViewOrEmpty(process->imagePath).empty()) {
        LOG_ERROR << "MemoryScanHandler::EnumProcessCB(): == process name is null or empty string!";
        return OXEL_INVALID_PARAM;
    }
    LOG_TRACE << "MemoryScanHandler::EnumProcessCB(): == process name:" << process->imagePath;
    auto& handler = *static_cast<MemoryScanHandler*>(process->callerValue1);
    auto& param = *static_cast<ParamStartScan*>(process->callerValue2);
    return param.lastObjectStatus = handler.RavageDoManualScan(param, {process->processId, process->imagePath});
}

Status MemoryScanHandler::RavageDoManualScan(ParamStartScan& param, RunningProcess process) {
    param.control->WaitWhilePaused();
    if (!param.control->KeepsRunning()) {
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
