#include "standin/siblings/services/ReportSink.h"

#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/services/ReportSink.h"
#include "standin/siblings/ProgressReader.h"
#include "standin/siblings/engine/Fault.h"

namespace oxel::standin {

Status ReportSink::CallFunc(CommandId command, void* in, void* /*out*/) {
    if (command != CMD_REPORT_MESSAGE) {
        return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
    const ReportRecord& record = *static_cast<const ReportRequest*>(in)->record;
    if (record.reportId == REPORT_ID_RESOURCE_REPORT) {
        OnResourceReport(OXEL_DataHandleWrapper(record.data));
    } else if (const std::optional<ScanProgress> progress = ReadScanProgress(record.data)) {
        m_listener.OnProgress(*progress);
    }
    return OXEL_SUCCESS;
}

// One report covers one object: the members that failed, then the object itself. The first failure speaks for it.
void ReportSink::OnResourceReport(const OXEL_DataHandleWrapper& report) const {
    const std::uint32_t count = report.GetSizeOf(resource_block::ID);
    for (std::uint32_t index = 0; index < count; ++index) {
        const OXEL_DataHandleWrapper block = report.DataOrNull(resource_block::ID, index);
        if (const std::int32_t code = block.Int32Or(resource_block::ENGINE_STATUS); code < 0) {
            const auto [status, reason] = Describe(static_cast<Fault>(code));
            m_listener.OnFailure({block.WStringOrEmpty(resource_block::LOCATION),
                                  block.WStringOrEmpty(resource_block::MEMBER_PATH), status, reason});
            m_listener.OnObjectDone(false);
            return;
        }
    }
    m_listener.OnObjectDone(true);
}

}  // namespace oxel::standin
