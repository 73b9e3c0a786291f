#include "handlers/memory/PmsScan.h"

#include <string>
#include <utility>

#include "callbacks/EngineContext.h"
#include "callbacks/action/ActionManagerCalls.h"
#include "platform/Log.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// The end of a log line; nothing when the record is null.
struct Levels {
    const KoraScanParameter* record;
};

LogStream& operator<<(LogStream& line, Levels levels) {
    if (levels.record != nullptr) {
        line << ", Detection Level = " << levels.record->detectionLevel
             << ", Prevention Level = " << levels.record->preventionLevel;
    }
    return line;
}

}  // namespace

PmsScan::PmsScan(ParamStartScan& param, const PmsMode& mode)
    : m_param(param),
      m_mode(mode),
      m_data{.m_pParamStartScan = &param,
             .m_JobType = JobType::Process,
             .m_pKoraScanParameter = &m_record,
             .pmsResult = &m_result} {
    m_record.resource.request = &param.Task();
    m_record.resource.nObjectProcessId = param.item->process.processId;
}

Status PmsScan::Run(DWORD threadId) {
    const KoraProcessMemoryScanRequest request{.context = m_param.engineContext,
                                               .processId = m_param.item->process.processId,
                                               .threadId = threadId,
                                               .callbackData = &m_data};
    KoraProcessMemoryScanReply reply;
    const Status call = m_param.korax->CallFunc(CMD_KORA_ENG_SCAN_PROCESS_MEMORY, &request, &reply);
    m_status = EngineStatus(call, reply.status);
    if (Failed(m_status)) {
        LOG_WARNING << "[PMS] " << m_mode.operation << " failed, error = " << m_status;
    }
    m_timer.Count(Failed(m_status) ? m_mode.failure : m_mode.success);
    return m_status;
}

void PmsScan::NoteDetection(WString imagePath) {
    m_imagePath = std::move(imagePath);
    const auto log = [this](LogLevel level, std::string_view mark) {
        LOG_AT(level) << "[PMS]" << mark << "Virus Found!, pid = " << m_param.item->process.processId
                      << ", image_path = " << m_imagePath << ", Virus Name = " << m_record.threat.wszName
                      << Levels{m_mode.logsLevels ? &m_record : nullptr};
    };
    // The mark only labels the line: the levels are the action manager's to weigh.
    const bool belowPrevention = m_mode.logsLevels && m_record.preventionLevel < m_record.detectionLevel;
    log(LogLevel::Notice, " ");
    log(LogLevel::Warning, belowPrevention ? "[Skip] " : " ");

    m_record.resource.pwszLocation = m_imagePath.c_str();
    m_timer.Count(m_mode.detection);
}

Status PmsScan::Conclude() {
    if (Succeeded(m_status)) {
        TraceRecord();
        SendAction();
        LOG_TRACE << "<== " << m_mode.operation << " [PMS] asStatus = " << m_status;
    }
    return m_status;
}

void PmsScan::TraceRecord() const {
    const KoraScanParameter& record = m_record;
    LOG_TRACE << "[PMS] scan_result: nVersion = " << record.nVersion << ", tScanTime = " << record.tScanTime
              << ", flag = " << record.flag << ", nSubjectProcessId = " << record.nSubjectProcessId
              << ", nSubjectThreadId = " << record.nSubjectThreadId << ", pwszDomain = " << record.pwszDomain
              << ", pwszAccount = " << record.pwszAccount << ", tFileCreationTime = " << record.tFileCreationTime
              << ", tFileModificationTime = " << record.tFileModificationTime
              << ", ullFileModificationTimeInMS = " << record.ullFileModificationTimeInMS
              << ", szDefListSha1 = " << HexOf(record.szDefListSha1) << ", nSize = " << record.nSize
              << ", pszRelevantName = " << record.pszRelevantName << ", iConfidence = " << record.iConfidence
              << Levels{m_mode.logsLevels ? &record : nullptr};

    const ResourceBlock& resource = record.resource;
    LOG_TRACE << "[PMS] Advanced scan_result: threat.type = " << record.threat.type
              << ", threat.wszName = " << record.threat.wszName << ", resource.nType = " << resource.nType
              << ", resource.nObjectProcessId = " << resource.nObjectProcessId
              << ", resource.pwszProcessImagePath = " << resource.pwszProcessImagePath
              << ", resource.pwszLocation = " << resource.pwszLocation
              << ", result.nSuggestedAction = " << record.result.nSuggestedAction
              << ", result.nAction = " << record.result.nAction << ", raw_result.nType = " << record.raw_result.nType
              << ", raw_result.detection_info.nEngineType = " << record.raw_result.detection_info.nEngineType;
}

void PmsScan::SendAction() {
    if (m_record.threat.type != ThreatType::Other || !IsAcquired(m_param.actionManager)) {
        return;
    }
    const PmsActionRecord action{.request = m_record.resource.request, .records = &m_record, .result = &m_result};
    if (const Status status = m_param.actionManager->CallFunc(NOTIFY_ID_DO_PMS_ACTION, &action); Failed(status)) {
        LOG_ERROR << "[PMS] fail to call hubActionManager CallFunc(), errorcode = " << status;
    }
}

}  // namespace oxel
