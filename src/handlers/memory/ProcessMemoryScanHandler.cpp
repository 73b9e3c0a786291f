#include "handlers/memory/ProcessMemoryScanHandler.h"

#include <iterator>
#include <string_view>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/sysinfo/ProcessQueries.h"
#include "handlers/common/ItemContext.h"
#include "handlers/common/ScanTracking.h"
#include "handlers/memory/PmsScan.h"
#include "platform/Log.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "utility/kitCommon/Guid.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "[PMS] ProcessMemoryScanHandler::"};

constexpr PmsMode REALTIME{.operation = "KoraRealtimeScanMemory",
                           .logsLevels = true,
                           .success = Metric::RealtimeScanProcessMemoryScanSuccess,
                           .failure = Metric::RealtimeScanProcessMemoryScanFail,
                           .detection = Metric::RealtimeScanProcessMemoryScanVirusFound};

constexpr PmsMode MANUAL{.operation = "KoraManualScanMemory",
                         .logsLevels = false,
                         .success = Metric::ManualScanProcessMemoryScanSuccess,
                         .failure = Metric::ManualScanProcessMemoryScanFail,
                         .detection = Metric::ManualScanProcessMemoryScanVirusFound};

/// The extended interface is optional: a scan without it succeeds.
bool HasEngine(const ParamStartScan& param, std::string_view operation) {
    if (!IsAcquired(param.korax)) {
        LOG_ERROR << "[PMS] " << operation << "() KORA interface is not ready. asStatus = " << OXEL_SUCCESS;
        return false;
    }
    return true;
}

Status InitKora(EngineContext& context, ParamStartScan& param) {
    KoraContextOptions options = BasicContextOptions(*param.control);
    options.forProcessMemory = 1;
    if (const Status status = OpenItemContext(context, param, options); Failed(status)) {
        return status;
    }
    return context.Register(EngineCallback<KoraAdvFileInfoCallback>{
        CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK, nullptr,
        "[PMS] ProcessMemoryScanHandler::InitKora(): Fail to call Set AdvFileInfoCallback, Error code: "});
}

/// Empty when it cannot be had.
WString GetProcessImagePath(PluginInterfaceOrganizer* organizer, DWORD processId) {
    const PluginInterfaceClass sysInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!sysInfo.IsAcquired()) {
        LOG_WARNING << "Query Kitsysinfo interface failed";
    } else if (const std::optional<WString> path = QueryProcessImagePath(sysInfo, processId)) {
        return *path;
    }
    const std::optional<WString> path = ReadProcessImagePath(processId);
    if (path) {
        LOG_TRACE << "PID (" << processId << ") -> " << *path;
    }
    return path.value_or(WString());
}

Status KoraRealtimeScanMemory(ParamStartScan& param, const WString& imagePath) {
    const ProcessTarget& target = param.item->process;
    PmsScan scan(param, REALTIME);
    LOG_TRACE << "==> " << REALTIME.operation << " [PMS] pid = " << target.processId << ", path = " << imagePath
              << ", eventGuid = " << target.eventId;

    if (scan.Run(target.threadId) == OXEL_KORA_VIRUS_FOUND) {
        scan.NoteDetection(imagePath);
    }
    return scan.Conclude();
}

Status KoraManualScanMemory(PluginInterfaceOrganizer* organizer, ParamStartScan& param, const WString& imagePath) {
    ProcessTarget& target = param.item->process;
    PmsScan scan(param, MANUAL);
    LOG_TRACE << "==> " << MANUAL.operation << " [PMS] pid = " << target.processId << ", path = " << imagePath;

    SetFieldText(target.imagePath, imagePath);
    CreateGuidStringBuf(target.eventId, std::size(target.eventId));
    SetFieldText(target.detectionSource, "On-demand scan");
    SetFieldText(target.scanLabel, TEXT("Manual Scan"));

    if (scan.Run(0) == OXEL_KORA_VIRUS_FOUND) {
        scan.NoteDetection(GetProcessImagePath(organizer, target.processId));
        ResourceBlock& resource = scan.Record().resource;
        resource.pwszProcessImagePath = resource.pwszLocation;
    }
    return scan.Conclude();
}

Status DoRealtimeScan(ParamStartScan& param, const WString& imagePath) {
    LOG_TRACE << "[PMS] DoRealtimScan target id = " << param.item->process.processId << "; full path = " << imagePath;
    return KoraRealtimeScanMemory(param, imagePath);
}

Status DoManualScan(PluginInterfaceOrganizer* organizer, ParamStartScan& param, const WString& imagePath) {
    if (!param.control->MayContinue()) {
        return OXEL_ENUM_STOP;
    }
    LOG_TRACE << "[PMS] DoManualScan target id = " << param.item->process.processId << "; imagepath = " << imagePath;
    return KoraManualScanMemory(organizer, param, imagePath);
}

}  // namespace

Status ProcessMemoryScanHandler::StartScan(ParamStartScan& param) {
    if (param.item == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    LOG_TRACE << "[PMS] target pid = " << param.item->process.processId;
    LOG_TRACE << "[PMS] eventGuid = " << param.item->process.eventId;

    Status status = OXEL_ERR_UNSUPPORTED_COMMAND;
    if (param.control->IsManual()) {
        status = UnlessStopped(*param.control, ManualScan(param));
    } else if (param.control->IsRealtime()) {
        status = RealtimeScan(param);
    }
    LOG_TRACE << "<== ProcessMemoryScanHandler::StartScan as = " << status;
    return status;
}

Status ProcessMemoryScanHandler::RealtimeScan(ParamStartScan& param) {
    if (!HasEngine(param, "RealtimeScan")) {
        return OXEL_SUCCESS;
    }
    const DWORD processId = param.item->process.processId;
    const WString imagePath(FieldText(param.item->process.imagePath));

    EngineContext context(param.korax, PROFILE);
    const Status status = InitKora(context, param);
    if (status == OXEL_ERR_SCAN_LEVEL_ZERO) {
        LOG_ERROR << "[PMS] Skip scan due to level is 0, pid = " << processId << ", path = " << imagePath;
        return status;
    }
    if (Failed(status)) {
        LOG_ERROR << "[PMS] RealtimeScan() InitKora failed, asStatus = " << status;
        return status;
    }
    return context.CloseAfter(DoRealtimeScan(param, imagePath));
}

Status ProcessMemoryScanHandler::ManualScan(ParamStartScan& param) const {
    if (!HasEngine(param, "ManualScan")) {
        return OXEL_SUCCESS;
    }
    EngineContext context(param.korax, PROFILE);
    if (const Status status = InitKora(context, param); Failed(status)) {
        LOG_ERROR << "[PMS] ManualScan() InitKora failed, asStatus = " << status;
        return status;
    }
    const WString imagePath = GetProcessImagePath(m_organizer, param.item->process.processId);
    return context.CloseAfter(DoManualScan(m_organizer, param, imagePath));
}

}  // namespace oxel
