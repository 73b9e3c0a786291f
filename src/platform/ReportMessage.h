// Sends one report to the platform's report sink.
#pragma once

#include <cstdint>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/services/ReportSink.h"

namespace oxel {

class ReportMessage {
public:
    ReportMessage(PluginInterfaceOrganizer* organizer, ReportKind kind, std::uint32_t reportId) noexcept
        : m_organizer(organizer), m_uKind(kind), m_uReportId(reportId) {}

    /// `context` reaches the sink unchanged; `data` stays the caller's.
    Status Send(const void* context, const OXEL_DataHandleWrapper& data) const;

private:
    PluginInterfaceOrganizer* m_organizer;
    ReportKind m_uKind;
    std::uint32_t m_uReportId;
    std::uint32_t m_uTag = REPORT_TAG_SCAN_MANAGER;
};

}  // namespace oxel
