#include "handlers/census/ViperScanHandler.h"

#include <tuple>
#include <utility>

#include "handlers/census/SnakeCensusScan.h"
#include "handlers/common/ScanTracking.h"
#include "handlers/common/ScopedTrace.h"
#include "handlers/process/ProcessFile.h"
#include "platform/Log.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

/// `census` is the enumeration's first caller value.
void ScanTarget(void* census, WString path) {
    LOG_TRACE << "Viper target name: " << path;
    scan::ViperBlob blob(std::move(path));
    std::ignore = static_cast<SnakeCensusScan*>(census)->ScanFile(blob);
}

void OnProcess(const EnumProcessRecord& process) {
    if (ViewOrEmpty(process.imagePath).empty()) {
        LOG_ERROR << "ViperScanHandler::EnumProcessCB(): == process name is null or empty string!";
        return;
    }
    ScanTarget(process.callerValue1, process.imagePath);
}

void OnModule(const EnumModuleRecord& module) {
    if (ViewOrEmpty(module.imagePath).empty() || ViewOrEmpty(module.modulePath).empty()) {
        LOG_ERROR << "ViperScanHandler::EnumProcessCB(): == process or module name is null or empty string!";
        return;
    }
    ScanTarget(module.callerValue1, NormalizedProcessPath(module.modulePath));
}

/// Never ends the enumeration: after a stop the census scan turns the remaining files away.
Status EnumProcessCB(EnumRecordType type, const void* record) {
    if (type == EnumRecordType::Process) {
        OnProcess(*static_cast<const EnumProcessRecord*>(record));
    } else if (type == EnumRecordType::Module) {
        OnModule(*static_cast<const EnumModuleRecord*>(record));
    }
    return OXEL_SUCCESS;
}

}  // namespace

Status ViperScanHandler::CallFunc(CommandId command, void* in, void* out) {
    if (in == nullptr) {
        LOG_ERROR << "NULL == pInput";
        return OXEL_INVALID_PARAM;
    }
    return ScanHandler::CallFunc(command, in, out);
}

Status ViperScanHandler::StartScan(ParamStartScan& param) {
    const ScopedTrace trace("ViperScanHandler::StartScan,");
    if (param.control == nullptr) {
        LOG_ERROR << "StartScan(): NULL parameter.";
        return OXEL_INVALID_PARAM;
    }
    return param.control->IsManual() ? EnumProcess(param, g_cSCMGSystemConfig.viperScanDll)
                                     : OXEL_ERR_UNSUPPORTED_COMMAND;
}

Status ViperScanHandler::EnumProcess(const ParamStartScan& param, bool scanModules) const {
    SnakeCensusScan census(m_organizer, param, ScanState::Viper, TEXT("HEU_VIPER"));
    EnumProcessRequest request{.callerValue1 = &census};
    request.flags.Set(EnumFlag::EnumModule, scanModules);
    const Status status = BuildEnumProcessRequest(m_organizer, request, EnumProcessCB);
    if (Failed(status)) {
        LOG_ERROR << "Viper Enumerate Process returns error!! Error code: " << status;
    }
    return UnlessStopped(*param.control, status);
}

}  // namespace oxel
