#include "callbacks/suspicious/SuspiciousTriggers.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>

#include "callbacks/CallbackGuard.h"
#include "callbacks/suspicious/DeepScanTrigger.h"
#include "callbacks/suspicious/Suspicion.h"
#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// The scanned file itself is the first layer.
constexpr std::uint32_t FIRST_NESTED_LAYER = 2;

/// Makes a terminated copy of a context that the follow-up cannot do without.
Status CopyContext(const KoraTriggerContext& context, std::string_view logPrefix,
                   std::shared_ptr<const std::string>& copy) {
    if (context.size == 0 || context.bytes == nullptr) {
        LOG_WARNING << logPrefix << "Skip due to context is " << (context.size == 0 ? "empty" : "NULL");
        return OXEL_INVALID_PARAM;
    }
    try {
        copy = std::make_shared<const std::string>(context.bytes, context.size);
        return OXEL_SUCCESS;
    } catch (const std::bad_alloc&) {
        LOG_WARNING << logPrefix << "Allocate context buffer failed";
        return OXEL_ERR_OUT_OF_MEMORY;
    }
}

Status HandleSuspiciousPms(const Suspicion& suspicion) {
    constexpr std::string_view logPrefix = "[Suspicious][TS][PMS] ";
    const RawEvent& access = suspicion.access;
    if (access.processId == 0 || access.processId == SYSTEM_PROCESS_ID) {
        LOG_TRACE << logPrefix << "Skip due to invalid pid";
        return OXEL_INVALID_PARAM;
    }
    WString scanLabel;
    if (suspicion.coordination.scanLabel != nullptr) {
        std::ignore = MultiByteToWide(suspicion.coordination.scanLabel, scanLabel, CP_UTF8);
    }
    const PluginInterfaceClass realtimeFlow(suspicion.organizer, ID_INTERFACE_REALTIME_FLOW);
    if (!realtimeFlow.IsAcquired()) {
        LOG_ERROR << logPrefix << "extRealtimeFlow interface is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    const AsyncPmsRequest request{.processId = access.processId,
                                  .threadId = access.threadId,
                                  .time = suspicion.localTime,
                                  .correlationId = suspicion.data.correlationId,
                                  .scanLabel = scanLabel.c_str()};
    const Status status = realtimeFlow.CallFunc(CMD_REALTIME_FLOW_ASYNC_PMS, &request);
    if (Failed(status)) {
        LOG_WARNING << logPrefix << "Async PMS fail, asRet = " << status;
    }
    return status;
}

Status HandleSuspiciousRve(const Suspicion& suspicion) {
    constexpr std::string_view logPrefix = "[Suspicious][TS][RVE] ";
    std::shared_ptr<const std::string> context;
    if (const Status status = CopyContext(suspicion.coordination.revertCleanup, logPrefix, context); Failed(status)) {
        return status;
    }
    const PluginInterfaceClass cleanupEngine(suspicion.organizer, ID_INTERFACE_RVE_ENGINE);
    if (!cleanupEngine.IsAcquired()) {
        LOG_ERROR << logPrefix << "extRVEEngine interface is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    AsyncRveRequest request{.correlationId = suspicion.data.correlationId,
                            .processId = suspicion.access.processId,
                            .contextLength = static_cast<std::uint32_t>(context->size() + 1),
                            .context = context->c_str()};
    SystemTimeToFileTime(&suspicion.localTime, &request.time);
    SetFieldText(request.source, SUSPICIOUS_SOURCE_NAME);
    const Status status = cleanupEngine.CallFunc(CMD_RVE_ENG_ASYNC_CLEANUP, &request);
    if (Failed(status)) {
        LOG_WARNING << logPrefix << "Async RVE fail, asRet = " << status;
    }
    return status;
}

SuspiciousXdrItem MakeXdrItem(const Suspicion& suspicion, const std::string& context) {
    SuspiciousXdrItem item;
    item.nested = suspicion.nested;
    item.threadId = suspicion.access.threadId;
    XdrWorkItem& work = item.work;
    SetFieldText(work.correlationId, FieldText(suspicion.data.correlationId));
    work.context = context.c_str();
    work.contextLength = static_cast<std::uint32_t>(context.size() + 1);
    work.triggerTime = SystemTimeToTimeT(suspicion.localTime);
    work.scanKind = suspicion.ScanKind();
    work.processId = suspicion.access.processId;
    SetFieldText(work.filePath, suspicion.data.subjectPath);
    work.eventId = suspicion.access.eventId;
    work.remoteAccess = suspicion.IsRemoteAccess();
    return item;
}

Status HandleSuspiciousXdr(const Suspicion& suspicion) {
    constexpr std::string_view logPrefix = "[Suspicious][TS][XDR] ";
    std::shared_ptr<const std::string> context;
    if (const Status status = CopyContext(suspicion.coordination.xdr, logPrefix, context); Failed(status)) {
        return status;
    }
    suspicion.data.xdrContexts.push_back(context);  // The scan's detections carry it too.
    const PluginInterfaceClass scanManager(suspicion.organizer, ID_INTERFACE_SCAN_MANAGER);
    if (!scanManager.IsAcquired()) {
        LOG_WARNING << logPrefix << "scanManager is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    const SuspiciousXdrItem item = MakeXdrItem(suspicion, *context);
    const Status status = scanManager.CallFunc(CMD_SCAN_MANAGER_SUSPICIOUS_XDR, &item);
    if (Failed(status)) {
        LOG_WARNING << logPrefix << "Async XDR failed, asRet = " << status;
    }
    return status;
}

struct FollowUp {
    KoraTrigger askedBy;
    AllowedTrigger allowedBy;
    Status (*start)(const Suspicion&);
    std::string_view name;
};

constexpr FollowUp FOLLOW_UPS[] = {
    {KoraTrigger::DeepScan, AllowedTrigger::DeepScan, HandleSuspiciousDeepScan, "deep scan"},
    {KoraTrigger::ProcessMemoryScan, AllowedTrigger::ProcessMemoryScan, HandleSuspiciousPms, "PMS"},
    {KoraTrigger::RevertCleanup, AllowedTrigger::RevertCleanup, HandleSuspiciousRve, "RVE"},
    {KoraTrigger::Xdr, AllowedTrigger::Xdr, HandleSuspiciousXdr, "XDR"},
};

void StartFollowUps(const Suspicion& suspicion, Flags<AllowedTrigger> allowed) {
    const Flags<KoraTrigger> asked = suspicion.coordination.triggers;
    LOG_TRACE << "[Suspicious][TS] DeepScan = " << asked.Has(KoraTrigger::DeepScan)
              << ", PMS = " << asked.Has(KoraTrigger::ProcessMemoryScan)
              << ", RVE = " << asked.Has(KoraTrigger::RevertCleanup) << ", XDR = " << asked.Has(KoraTrigger::Xdr)
              << ", scanType = " << suspicion.ScanKind() << ", pid = " << suspicion.access.processId
              << ", tid = " << suspicion.access.threadId << ", guid = " << suspicion.data.correlationId
              << ", pwszFilePath = " << suspicion.data.subjectPath;

    for (const FollowUp& followUp : FOLLOW_UPS) {
        if (!asked.Has(followUp.askedBy) || !allowed.Has(followUp.allowedBy)) {
            continue;
        }
        const Status status = GuardCallback(followUp.name, OXEL_ERR_FAIL, [&] { return followUp.start(suspicion); });
        if (Failed(status)) {
            LOG_WARNING << "[Suspicious][TS] Fail to async " << followUp.name << ", asRet = " << status;
        }
    }
}

}  // namespace

AfiAnswer HandleKoraxSuspicious(const KoraAfiContext& engine, const KORAFI_COORDINATION_CTX& record,
                                KoraCallbackData& data) {
    const auto allowed = Flags<AllowedTrigger>::FromBits(g_cSCMGSystemConfig.suspiciousTriggerMask);
    if (allowed.None()) {
        LOG_TRACE << "[Suspicious][TS] HandleKoraxSuspicious, suspicious is off, mask = " << allowed;
        return AFI_NOT_ANSWERED;
    }
    if (!IsWhole(record)) {
        LOG_WARNING << "[Suspicious][TS] HandleKoraxSuspicious, invalid KORAFI_COORDINATION_CTX structure";
        return AFI_INPUT_MISSING;
    }
    if (record.coordination == nullptr) {
        LOG_TRACE << "[Suspicious][TS] HandleKoraxSuspicious, pkoCoordStruct is NULL";
        return AFI_INPUT_MISSING;
    }
    // Without the scan's parameter there is no access to tell of.
    const RawEvent* access =
        data.m_pParamStartScan != nullptr ? data.m_pParamStartScan->Task().event.pOxel_Raw_Event : nullptr;
    if (access == nullptr) {
        LOG_WARNING << "[Suspicious][TS] RawEvent is NULL";
        return AFI_INPUT_MISSING;
    }
    if (data.subjectPath == nullptr) {
        LOG_WARNING << "[Suspicious][TS] FilePath is NULL";
        return AFI_INPUT_MISSING;
    }

    SYSTEMTIME now{};
    GetLocalTime(&now);
    const bool nested = static_cast<std::uint32_t>(engine.layerDepth) >= FIRST_NESTED_LAYER;
    StartFollowUps({g_pScanManager->Organizer(), data, *access, *record.coordination, now, nested}, allowed);
    return AFI_ANSWERED;
}

}  // namespace oxel
