#include "handlers/cleanup/GRXScanHandler.h"

#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "handlers/cleanup/BackupNames.h"
#include "handlers/cleanup/TrojanReports.h"
#include "handlers/common/ScanTracking.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/settings/ScanActionSetting.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

struct ExclusionTexts {
    WString folders;
    WString files;
    WString extensions;
};

ExclusionTexts JoinExclusionLists(const ScanOption* option) {
    if (option == nullptr) {
        return {};
    }
    const auto join = [](const auto& entries) {
        WString text;
        for (const WString& entry : entries) {
            text.append(entry).push_back(TEXT(';'));
        }
        return text;
    };
    return {join(option->exclusions.folders), join(option->exclusions.files), join(option->exclusions.extensions)};
}

RveScanHeader HeaderOf(GrxEventContext& context) {
    TaskRecord& task = context.param->Task();
    return {&task, &GRXScanHandler::OxelRveEventNofify, task.trackingId, &context};
}

/// What cannot be read keeps its preset.
ScanActionSetting ActionSettingOf(PluginInterfaceOrganizer* organizer, const ParamStartScan& param) {
    ScanActionSetting setting{.action = ActionCode::Unset};
    std::ignore = GetScanActionSetting(organizer, param, setting);
    return setting;
}

Status Conclude(Status scanStatus) {
    if (Succeeded(scanStatus)) {
        return OXEL_SUCCESS;
    }
    LOG_ERROR << "GRXScanHandler::StartScan(): Fail to call extEngineRVE CallFunc(), ID: "
                 "OXEL_RVE_SCAN_VA/OXEL_RVE_SCAN_TROJAN, Error code: "
              << scanStatus;
    return scanStatus;
}

}  // namespace

Status GRXScanHandler::StartScan(ParamStartScan& param) {
    if (param.control == nullptr || param.control->task == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    ScanControl& control = *param.control;
    control.engineKind = EngineKind::Cleanup;
    const ScopeExit resetEngineKind([&] { control.engineKind = EngineKind::None; });
    const PluginInterfaceClass engine(m_organizer, ID_INTERFACE_RVE_ENGINE);
    if (!engine.IsAcquired()) {
        return OXEL_SUCCESS;  // The engine is optional.
    }

    // The engine names its two scans the other way round than the scan types do. Requesters go by the numbers.
    if (param.item->type == ScanType::VulnerabilityAssessment) {
        return UnlessStopped(control, ScanTrojan(engine, param));
    }
    if (!IsAcquired(param.actionManager)) {
        return OXEL_ERR_INTERFACE_MISSING;  // The engine would clean, and nobody would hear of it.
    }
    return UnlessStopped(control, ScanAndReport(engine, param));
}

Status GRXScanHandler::ScanTrojan(const PluginInterfaceClass& engine, ParamStartScan& param) {
    GrxEventContext context{.handler = this, .param = &param};
    const RveTrojanScanRequest request{.header = HeaderOf(context)};
    return Conclude(engine.CallFunc(OXEL_RVE_SCAN_TROJAN, &request));
}

Status GRXScanHandler::ScanAndReport(const PluginInterfaceClass& engine, ParamStartScan& param) {
    GrxReportCollection collection;
    GrxEventContext context{.handler = this, .collection = &collection, .param = &param};
    ActionCode action = ActionCode::Unset;
    const Status status =
        ScanTrigger{param.Task().message.Int32Or(ID_DATA_SCAN_TRIGGER)} == ScanTrigger::CleanOneDetection
            ? ReadDetectionMessage(context, action)
            : ScanVa(engine, context, action);

    CorrelateBackupFilename(collection.backups);
    if (collection.reports.empty()) {
        LOG_TRACE << "No GRX detection: " << status;
        return status;
    }
    const FinishedCleanup cleanup{m_organizer, param, action, status};
    for (std::size_t masters = CountMasterItem(collection.reports); masters > 0; --masters) {
        ProcessTrojanReports(cleanup, collection);
    }
    return Conclude(status);
}

Status GRXScanHandler::ScanVa(const PluginInterfaceClass& engine, GrxEventContext& context, ActionCode& action) const {
    const ExclusionTexts excluded = JoinExclusionLists(context.param->scanOption);
    const ScanActionSetting setting = ActionSettingOf(m_organizer, *context.param);
    action = setting.action;
    const RveVaScanRequest request{.header = HeaderOf(context),
                                   .backup = setting.backupFlag,
                                   .excludedFolders = excluded.folders.c_str(),
                                   .excludedFiles = excluded.files.c_str(),
                                   .excludedExtensions = excluded.extensions.c_str()};
    return engine.CallFunc(OXEL_RVE_SCAN_VA, &request);
}

Status GRXScanHandler::ReadDetectionMessage(GrxEventContext& context, ActionCode& action) const {
    const OXEL_DataHandleWrapper& message = context.param->Task().message;
    const WCHAR* givenName = nullptr;
    if (Failed(message.GetConstWstrAt(ID_DATA_THREAT_NAME, givenName))) {
        LOG_ERROR << "failed to get name form  ID_DATA_THREAT_NAME; return!";
        return OXEL_ERR_OPEN_FAILED;
    }
    WCHAR threatName[MAX_PATH];
    SetFieldText(threatName, ViewOrEmpty(givenName));
    WString path;
    if (Failed(message.GetWStringAt(ID_DATA_FILE_PATH, path))) {
        LOG_ERROR << "failed to get path from ID_DATA_FILE_PATH";
    }

    const ScanActionSetting setting = ActionSettingOf(m_organizer, *context.param);
    action = setting.action;
    RveDetectionRequest request{.header = HeaderOf(context),
                                .backup = setting.backupFlag,
                                .target = {.threatName = threatName, .path = path.c_str()}};
    request.targets = &request.target;
    return ForwardToRveEngine(request);
}

Status GRXScanHandler::ForwardToRveEngine(const RveDetectionRequest& request) const {
    const PluginInterfaceClass engine(m_organizer, ID_INTERFACE_RVE_ENGINE);
    return engine.IsAcquired() ? engine.CallFunc(OXEL_RVE_SCAN_DETECTION, &request) : OXEL_ERR_INTERFACE_MISSING;
}

}  // namespace oxel
