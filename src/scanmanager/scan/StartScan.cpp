// The walk over a request's items that every scan takes, real-time or manual.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"

namespace oxel {
namespace {

Metric ManualFileMetric(const TaskRecord& task) {
    switch (task.command) {
        case CMD_MANUAL_FLOW_RESCAN_FILE:
            return Metric::ScanTypeRescanFile;
        case CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE:
            return Metric::ScanTypeOfflineRescanFile;
        default:
            return Metric::ScanTypeManualFile;
    }
}

std::optional<Metric> MetricByKind(const ScanControl& control, Metric realtime, Metric manual) {
    if (control.IsRealtime()) {
        return realtime;
    }
    return control.IsManual() ? std::optional(manual) : std::nullopt;
}

std::optional<Metric> MetricOf(ScanType type, const ScanControl& control) {
    // clang-format off
    switch (type) {
        case ScanType::VulnerabilityAssessment: return Metric::ScanTypeVulnerabilityAssessment;
        case ScanType::Trojan:                  return Metric::ScanTypeTrojan;
        case ScanType::Process:                 return Metric::ScanTypeProcess;
        case ScanType::Boot:                    return Metric::ScanTypeBoot;
        case ScanType::Spyware:                 return Metric::ScanTypeSpyware;
        case ScanType::PolicyEnforcement:       return Metric::ScanTypePolicyEnforcement;
        case ScanType::Memory:                  return Metric::ScanTypeMemory;
        case ScanType::Cobra:                   return Metric::ScanTypeCobra;
        case ScanType::Viper:                   return Metric::ScanTypeViper;
        case ScanType::AmsiBuffer:              return Metric::ScanTypeAmsiFile;
        case ScanType::File:
            return MetricByKind(control, Metric::ScanTypeRtsFile, ManualFileMetric(*control.task));
        case ScanType::ProcessMemory:
            return MetricByKind(control, Metric::ScanTypeRtsProcessMemory, Metric::ScanTypeManualProcessMemory);
        default:
            return std::nullopt;
    }
    // clang-format on
}

/// Logs an item that took long, if the log is at its most detailed; otherwise it does not even read the clock.
class SlowItemLog {
public:
    explicit SlowItemLog(ScanType type) : m_type(type) {
        if (LogHandleIfEnabled(LOG_MODULE_SCAN_MANAGER, LogLevel::Detail)) {
            m_start = GetTickCount();
        }
    }

    void Finish() const {
        constexpr DWORD SLOW_MS = 200;
        if (const DWORD elapsed = m_start ? GetTickCount() - *m_start : 0; elapsed >= SLOW_MS) {
            LOG_DETAIL << "scan type[" << m_type << "] " << Decimal(elapsed) << " milli seconds";
        }
    }

private:
    ScanType m_type;
    std::optional<DWORD> m_start;
};

void OfferJournal(ParamScanManagerStartScan& request) {
    for (ScanData& item : request.Items()) {
        if (item.type == ScanType::File && !item.flags.Has(ScanItemFlag::NetworkDrive)) {
            item.flags.Set(ScanItemFlag::JournalScan);
        }
    }
}

/// A walk answers with the status of its last object, which must not hide one that never reached the engine.
Status ResultOfItem(Status answer, const ParamStartScan& param) {
    const bool looksComplete = (Succeeded(answer) || answer == OXEL_KORA_SKIPPED) && answer != OXEL_MANUAL_SCAN_STOPPED;
    return param.control->IsManual() && looksComplete && Failed(param.failedScanCall) ? param.failedScanCall : answer;
}

/// `param` holds what is the same for all items of the scan.
Status ScanItem(ScanHandler& handler, ScanData& item, ParamStartScan param, ParamScanManagerStartScan& request,
                PluginInterfaceOrganizer* organizer) {
    const SlowItemLog slowItemLog(item.type);
    MetricsTimer timer;
    if (param.control->IsManual()) {
        // Only the scan's final report says that it is complete.
        item.progressUpperBound = std::min<std::uint16_t>(item.progressUpperBound, PROGRESS_COMPLETE - 1);
    }

    HandlerSiblings siblings(organizer);
    WorkRecord workRecord;
    siblings.LendTo(param);
    param.item = &item;
    param.workRecord = &workRecord;

    const Status status = ResultOfItem(handler.CallFunc(CMD_SCAN_HANDLER_START_SCAN, &param, nullptr), param);
    request.handlerOutput = param.handlerOutput;
    if (Failed(status) && status != OXEL_INVALID_PARAM && status != OXEL_SCAN_QUIETLY_ENDED) {
        LOG_WARNING << "ScanManager::StartScan(): Fail to call start scan of scan handler " << item.type
                    << " !! Error code: " << status << " (File may not exist!)";
    }
    slowItemLog.Finish();
    if (const std::optional<Metric> metric = MetricOf(item.type, *param.control)) {
        timer.Count(*metric);
    }
    return status;
}

/// `result` is the answer when no handler is called.
Status ScanItems(const HandlerTable& handlers, const ParamStartScan& common, ParamScanManagerStartScan& request,
                 PluginInterfaceOrganizer* organizer, Status result) {
    const ScanControl& control = *common.control;
    for (ScanData& item : request.Items()) {
        if (control.IsManual() && !control.MayContinue()) {
            // The success of the items so far must not pass for the success of them all.
            return Succeeded(result) ? OXEL_MANUAL_SCAN_STOPPED : result;
        }
        if (!HandlerTable::ScanTypeToIndex(item.type)) {
            return OXEL_ERR_NO_SCAN_HANDLER;
        }
        if (ScanHandler* handler = handlers.Find(item.type)) {
            result = ScanItem(*handler, item, common, request, organizer);
        }
        if (result == OXEL_MANUAL_SCAN_STOPPED) {
            break;
        }
    }
    return result;
}

}  // namespace

Status ScanManager::StartScan(ScanControl& control, ParamScanManagerStartScan& request, const ScanOption* option,
                              PathSet* visitedPaths) {
    Status resultWithoutItems = OXEL_INVALID_PARAM;
    RClkScanCacheImp* const rightClickCache = m_rightClick.BeginScan(request, resultWithoutItems);
    const ParamStartScan common{.control = &control,
                                .visitedPaths = visitedPaths,
                                .scanOption = option,
                                .passThrough = request.passThrough,
                                .userToken = request.userToken,
                                .rightClickCache = rightClickCache,
                                .rightClickMode = static_cast<std::uint8_t>(rightClickCache != nullptr ? 1 : 0)};

    const JournalUse journal(m_journal, request.mode == ManualScanMode::Full);
    if (journal && control.IsManual()) {
        OfferJournal(request);
    }

    const bool throttled = control.IsManual() && control.task->IsScanOfItsOwn();
    if (throttled) {
        std::ignore = m_smartSleep.IncreaseAndResume();
    }
    const ScopeExit finish([&] {
        if (common.rightClickCache) {
            common.rightClickCache->EndScan();
        }
        m_snakeCache.Clear();
        if (throttled) {
            std::ignore = m_smartSleep.DecreaseAndSuspend();
        }
    });

    return ScanItems(m_handlers, common, request, m_organizer, resultWithoutItems);
}

}  // namespace oxel
