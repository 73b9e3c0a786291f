// The cleanup engine's events: detections go straight to the action manager, clean reports into the collection.
#include <algorithm>
#include <limits>

#include "callbacks/CallbackGuard.h"
#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/report/ScanNotices.h"
#include "handlers/cleanup/GRXScanHandler.h"
#include "handlers/cleanup/TrojanReports.h"
#include "handlers/common/ScanTracking.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopedScanParameter.h"
#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

void SendRecord(const ParamStartScan& param, KoraScanParameter& record) {
    if (!IsAcquired(param.actionManager)) {
        return;
    }
    if (const Status status = SendDoAction(*param.actionManager, record); Failed(status)) {
        LOG_ERROR << "GRXScanHandler::OxelRveEventNofify(): Fail to call hubActionManager CallFunc(), ID: "
                     "NOTIFY_ID_DO_ACTION, Error code: "
                  << status;
    }
}

void OnDetection(const ParamStartScan& param, const RveDetectionEvent& event) {
    CountDetection(*param.control);
    ScopedScanParameter record;
    BeginRveRecord(param, ThreatType::TrojanCleanup, ViewOrEmpty(event.name), record);
    SetFieldText(record.threat.wszTypeName, ViewOrEmpty(event.secondName));
    record.resource.nType = ResourceType::System;
    record.result.SetOutcome(ActionCode::Repair, OXEL_RVE_REPAIRED, ActionCode::LogOnly);
    record.result.flags.Set(ResultFlag::RebootRequired, event.needsReboot != 0);
    SendRecord(param, record);
}

void OnCleanToolDetection(const ParamStartScan& param, const RveCleanToolEvent& event) {
    LOG_TRACE << "Virus name: " << event.virusName;
    LOG_TRACE << "Clean Tool Token: " << event.token;
    LOG_TRACE << "RVT pattern name: " << event.patternName;
    ScopedScanParameter record;
    BeginRveRecord(param, ThreatType::Trojan, ViewOrEmpty(event.virusName), record);
    SetFieldText(record.threat.wszTypeName, ViewOrEmpty(event.patternName));
    record.resource.nType = ResourceType::System;
    record.resource.pwszLocation = event.virusName;
    record.result.SetOutcome(ActionCode::Clean, OXEL_RVE_CLEAN_TOOL_REQUIRED, ActionCode::LogOnly);
    record.raw_result.item = event.token;
    record.raw_result.itemSize = sizeof event.token;
    SendRecord(param, record);
}

void OnCleanReport(const GrxEventContext& context, const RveCleanReportEvent& event) {
    LOG_TRACE << "VirusName: " << ViewOrEmpty(event.virusName);
    LOG_TRACE << "PathName: " << ViewOrEmpty(event.path);
    LOG_TRACE << "IsCleaned=" << (event.isCleaned != 0) << ", bNeedReboot=" << (event.needsReboot != 0)
              << ", CleanStatus=" << event.cleanStatus << ", bIsMasterItem=" << (event.isMasterItem != 0)
              << ", bIsSpecificRVTPattern = " << (event.isSpecificPattern != 0) << ", nAction =" << event.action;
    if (context.collection == nullptr) {
        return;
    }
    context.collection->AddReport(event);
    if (!ViewOrEmpty(event.virusName).empty()) {
        CountDetection(*context.param->control);
    }
}

void OnBackup(const GrxEventContext& context, const RveBackupEvent& event) {
    LOG_TRACE << "BackupFileName: " << event.backupFileName;
    LOG_TRACE << "PatternName: " << event.patternName;
    if (context.collection != nullptr) {
        context.collection->AddBackup(event);
    }
}

void OnEnvironment(const GrxEventContext& context, const RveEnvironmentEvent& event) {
    const auto line = [](const char* name, const auto& value) {
        LOG_AS(LOG_MODULE_ACTION_MANAGER, LogLevel::Trace) << name << value;
    };
    line("Is environment infected: ", event.isInfected != 0);
    line("Virus path: ", event.virusPath);
    line("RVT pattern name: ", event.patternName);
    if (event.infectionPayload != nullptr) {
        line("Infection Payload: ", *event.infectionPayload);
    }
    if (context.collection != nullptr) {
        context.collection->NoteEnvironment(event);
    }
}

/// Works out how many items make one unit of progress.
void OnTotal(ParamStartScan& param, std::uint32_t items) {
    if (items == 0) {
        return;
    }
    const std::uint32_t remaining = RemainingProgress(param);
    const std::uint32_t step = remaining != 0 ? items / remaining : 0;
    param.progressStep =
        static_cast<std::uint16_t>(std::clamp<std::uint32_t>(step, 1, std::numeric_limits<std::uint16_t>::max()));
}

void OnItemDone(const ParamStartScan& param, const WCHAR* path) {
    const ScanControl& control = *param.control;
    ScanManager::ReportScanProgress(control, {.currentObject = path,
                                              .uProgressIncrement = ProgressIncrementOf(control, param.progressStep),
                                              .uProgressUpperBound = param.item->progressUpperBound,
                                              .task = control.task,
                                              .uiScanState = ScanState::TrojanCleanup});
}

void OnEvent(const GrxEventContext& context, const RveEvent& event) {
    switch (event.kind) {
        case RveEventKind::Detection:
            return OnDetection(*context.param, event.detection);
        case RveEventKind::CleanReport:
            return OnCleanReport(context, event.report);
        case RveEventKind::Backup:
            return OnBackup(context, event.backup);
        case RveEventKind::Total:
            return OnTotal(*context.param, event.totalItems);
        case RveEventKind::ItemDone:
            return OnItemDone(*context.param, event.itemPath);
        case RveEventKind::CleanToolDetection:
            return OnCleanToolDetection(*context.param, event.cleanTool);
        case RveEventKind::Environment:
            return OnEnvironment(context, event.environment);
    }
}

}  // namespace

std::int32_t GRXScanHandler::OxelRveEventNofify(const RveEvent* event, GrxEventContext* context) noexcept {
    if (event == nullptr || context == nullptr || context->handler == nullptr) {
        return 0;
    }
    return GuardCallback("GRXScanHandler::OxelRveEventNofify", 0, [&] {
        OnEvent(*context, *event);
        return 0;
    });
}

}  // namespace oxel
