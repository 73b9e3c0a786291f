/*
 * Delivers one report synchronously, acquiring the sink for just this call.
 */
#include "platform/ReportMessage.h"

#include "platform/PluginInterfaceClass.h"

namespace oxel {

Status ReportMessage::Send(const void* context, const OXEL_DataHandleWrapper& data) const {
    if (m_organizer == nullptr) {
        return OXEL_ERR_INIT_FAILED;
    }
    const PluginInterfaceClass sink(m_organizer, ID_INTERFACE_REPORT);
    if (!sink.IsAcquired()) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    // The record and the request carry separate messages. Handle() passes no ownership, so this
    // copy has to live until the call returns.
    const OXEL_DataHandleWrapper copy = data.Duplicate();
    const ReportRecord record{.kind = m_uKind, .reportId = m_uReportId, .tag = m_uTag, .data = copy.Handle()};
    const ReportRequest request{.context = context, .record = &record, .data = data.Handle()};
    return sink.CallFunc(CMD_REPORT_MESSAGE, &request);
}

}  // namespace oxel
