#include "callbacks/report/ScanNotices.h"

#include <tuple>

#include "callbacks/report/MessageBlocks.h"
#include "platform/Log.h"
#include "platform/ReportMessage.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/services/ScanFlows.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

OXEL_DataHandleWrapper CleanFileMessage(WString path) {
    OXEL_DataHandleWrapper file = NewBlock(clean_file_block::ID);
    PutBytes(file, clean_file_block::TIME, _time64(nullptr));
    PutTextIfSet(file, clean_file_block::PATH, StripLongPathPrefix(path.data()));

    OXEL_DataHandleWrapper message(MSG_ID_REPORT);
    message.PutData(file);
    return message;
}

}  // namespace

Status NotifyRealtimeScanFlow(const EngineCall& call, Status verdict) {
    if (call.block.layer > 0) {
        return OXEL_SUCCESS;
    }
    if (call.Path() == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    WString path = call.Path();
    std::ignore = NormalizeFilePath(path);

    const PluginInterfaceClass flow(call.organizer, ID_INTERFACE_REALTIME_FLOW);
    if (!flow.IsAcquired()) {
        LOG_ERROR << "Query realtime scan flow failed!!!";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    const RealtimeScanResult result{.path = path.c_str(), .result = verdict};
    return flow.CallFunc(CMD_RTFLOW_SCAN_RESULT, &result);
}

Status SendCleanFileReport(const EngineCall& call) {
    if (call.block.layer > 0) {
        return OXEL_SUCCESS;
    }
    if (call.Path() == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const PluginInterfaceClass events(call.organizer, ID_INTERFACE_EVENT_PROCESSOR);
    if (!events.IsAcquired()) {
        LOG_ERROR << "Query event manager failed!!!";
        return OXEL_ERR_INTERFACE_MISSING;
    }

    const std::uint32_t reportId = REPORT_ID_RT_FILE_CLEAN;
    std::uint8_t isWanted = 0;
    if (const Status status = events.CallFunc(CMD_IS_EVENT_WANTED, &reportId, &isWanted); Failed(status)) {
        LOG_ERROR << "Call event manager failed!!!";
        return status;
    }
    if (isWanted == 0) {
        return OXEL_SUCCESS;
    }

    const ReportMessage report(call.organizer, ReportKind::Event, REPORT_ID_RT_FILE_CLEAN);
    const Status status = report.Send(nullptr, CleanFileMessage(call.Path()));
    if (Failed(status)) {
        LOG_ERROR << "Send report failed!!!";
    }
    return status;
}

void PostFileCleanedEvent(const EngineCall& call) {
    const PluginInterfaceClass events(call.organizer, ID_INTERFACE_EVENT_PROCESSOR);
    if (!events.IsAcquired()) {
        return;
    }
    OXEL_DataHandleWrapper message;
    PutTextIfSet(message, MSG_ID_CLEANED_FILE_PATH, call.Path());
    const PlatformEvent event{.eventId = EVENT_ID_FILE_CLEANED, .message = message.Handle()};
    std::ignore = events.CallFunc(CMD_BROADCAST_EVENT, &event);
}

void LogDetection(std::string_view headline, const WCHAR* path, const WCHAR* name, const KoraScanParameter& record) {
    const auto logAt = [&](LogLevel level, std::string_view prefix) {
        LOG_AT(level) << prefix << headline << ", file path: " << path << "; Virus Name: " << name
                      << "; Detection Level: " << record.detectionLevel
                      << "; Prevention Level: " << record.preventionLevel;
    };
    logAt(LogLevel::Warning, record.preventionLevel < record.detectionLevel ? "[Skip] " : " ");
    logAt(LogLevel::Notice, "");
}

bool CountsDetections(const TaskRecord& task) {
    return !task.TrackingId().empty() && !task.HasOfflineRescanId();
}

void CountDetection(const ScanControl& control) {
    if (control.progress != nullptr) {
        control.progress->AddDetections();
    }
}

}  // namespace oxel
