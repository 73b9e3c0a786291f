/*
 * Scans a memory buffer in an engine context that is opened for this one scan. The engine reports
 * a detection through the process-file callback, which writes it to the record behind the callback
 * data. After the call ScanBuffer turns that mark into the item's status, while the returned
 * status tells whether the scan itself worked.
 */
#include "handlers/amsi/AMSIFileScanHandler.h"

#include "callbacks/EngineContext.h"
#include "callbacks/KoraCallbackData.h"
#include "callbacks/record/DetectionRecord.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{
    .openFailureText = "InitKora(): Fail to call init context), ID: CMD_KORA_ENG_INITIALIZE_CONTEXT, Error code: ",
    .closesNullHandle = true};

const std::uint8_t* BytesOf(const AmsiTarget& target) {
    return static_cast<const std::uint8_t*>(target.buffer);
}

// A detection is recorded when a scan callback brings a status above KORA_OK along with the virus
// details; other calls change nothing. The record is reached through the request's callback data,
// so scans share no state here.
std::int32_t KoraAMSIFileScanProcessFileCallback(KoraContext, KoraFileControlBlock* block, KoraCallbackId id,
                                                 KoraAction* action) noexcept {
    LOG_TRACE << "KoraAMSIFileScanProcessFileCallback";
    if (id == KoraCallbackId::Scan && block != nullptr && block->callbackData != nullptr &&
        block->m_iStatus > KORA_OK && block->virusInfo != nullptr) {
        KoraScanParameter& record = *block->callbackData->m_pKoraScanParameter;
        SetFieldText(record.threat.wszName, ViewOrEmpty(block->virusInfo->name));
        record.flag.Set(RecordFlag::Detected);
        *action = KORA_ACTION_PASS;
    }
    return KORA_OK;
}

Status InitKora(EngineContext& context, ParamStartScan& param) {
    // The context options are built from the control, so it is checked first.
    if (param.control == nullptr || param.control->task == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const Status status =
        context.Open(BasicContextOptions(*param.control),
                     EngineCallback{CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, &KoraAMSIFileScanProcessFileCallback,
                                    "InitKora(): Fail to call Set process file callback, ID: "
                                    "CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, Error code: "});
    param.engineContext = context.Handle();
    return status;
}

Status ScanBuffer(EngineContext& context, ParamStartScan& param) {
    // A bad parameter and a context that did not open give the caller the same general failure;
    // the exact status is in the log.
    if (const Status status = InitKora(context, param); Failed(status)) {
        LOG_WARNING << "Enhanced AMSI KORA init failed:" << status;
        return OXEL_ERR_FAIL;
    }
    DetectionRecord record;
    KoraCallbackData data{.m_pParamStartScan = &param, .m_pKoraScanParameter = &record};
    const AmsiTarget& target = param.item->amsi;
    const KoraBufferScanRequest request{
        .buffer = BytesOf(target), .size = target.size, .context = context.Handle(), .callbackData = &data};
    KoraBufferScanReply reply;
    const Status call = param.engine->CallFunc(CMD_KORA_ENG_SCAN_BUFFER, &request, &reply);
    const Status status = EngineStatus(call, reply.status);

    // The callback's mark counts only if the scan as a whole succeeded. Otherwise the item keeps
    // the status it had.
    if (Succeeded(status) && record.flag.Has(RecordFlag::Detected)) {
        for (const LogLevel level : {LogLevel::Warning, LogLevel::Notice}) {
            LOG_AT(level) << "[AMSI File Scan] Virus found!; Virus Name: " << record.threat.wszName;
        }
        param.item->status = OXEL_AMSI_DETECTED;
    }
    return status;
}

}  // namespace

Status AMSIFileScanHandler::StartScan(ParamStartScan& param) {
    LOG_TRACE << "==> AMSIFileScanHandler::StartScan";
    MetricsTimer timer;
    const AmsiTarget& target = param.item->amsi;
    // Counted ahead of the checks, so empty and refused buffers enter the metrics too.
    timer.CountAmsiBufferSize(target.size);
    // An empty buffer is skipped before its pointer is looked at, so size 0 with a null pointer is
    // no error. A buffer of exactly MAX_AMSI_BUFFER_SIZE is still scanned.
    if (target.size == 0) {
        return OXEL_KORA_SKIPPED;
    }
    if (target.buffer == nullptr || target.size > MAX_AMSI_BUFFER_SIZE) {
        LOG_WARNING << "Invalid buffer size = " << target.size;
        return OXEL_INVALID_PARAM;
    }

    GetBufferTrueFileType(target);
    EngineContext context(param.engine, PROFILE);
    const Status scanStatus = ScanBuffer(context, param);
    const Status status = context.CloseAfter(scanStatus);
    // The metric goes by the scan's own status, while the caller gets the one that CloseAfter
    // returns.
    timer.Count(Failed(scanStatus) ? Metric::AMSIFileScanFailed : Metric::AMSIFileScanSuccess);
    timer.EndAmsiScanTiming();
    LOG_TRACE << "<== AMSIFileScanHandler::StartScan AMSI file scan status: " << status;
    return status;
}

void AMSIFileScanHandler::GetBufferTrueFileType(const AmsiTarget& target) const {
    const PluginInterfaceClass engine(m_organizer, ID_INTERFACE_KORA_ENGINE);
    MetricsTimer timer;
    const KoraBufferTypeRequest request{.buffer = BytesOf(target), .size = target.size};
    KoraBufferTypeReply reply;
    const Status call = engine.CallFunc(CMD_KORA_ENG_GET_BUFFER_TRUE_FILE_TYPE, &request, &reply);
    if (const Status status = EngineStatus(call, reply.status); Succeeded(status)) {
        LOG_AS(LOG_MODULE_REALTIME_SCAN_FLOW, LogLevel::Detail)
            << "Get buffer true file type:" << reply.fileType << ", subtype:" << reply.fileSubtype;
    } else {
        LOG_AS(LOG_MODULE_REALTIME_SCAN_FLOW, LogLevel::Warning) << "Get buffer true file type failed" << status;
    }
    // This also runs after a failed query, with whatever type the reply then holds.
    timer.CountAmsiFileType(reply.fileType);
}

}  // namespace oxel
