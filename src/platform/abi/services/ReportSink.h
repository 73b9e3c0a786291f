// The command and records of the report sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// In: `ReportRequest`. No out.
inline constexpr CommandId CMD_REPORT_MESSAGE = 14097;

/// The data id of every report's message.
inline constexpr MessageId MSG_ID_REPORT = 0x20642;

enum class ReportKind : std::uint32_t {
    Notice = 1,  ///< Progress and resource reports.
    Event = 2,   ///< A report that the event processor was asked about first.
};

inline constexpr std::uint32_t REPORT_ID_SCAN_PROGRESS = 1;

/// Marks every report that this module sends.
inline constexpr std::uint32_t REPORT_TAG_SCAN_MANAGER = 14;

struct ReportRecord {
    ReportKind kind{};
    std::uint32_t reportId = 0;
    std::uint32_t tag = 0;
    std::uint32_t reserved = 0;
    DataHandle data;  ///< A copy that lives for the call.
};
static_assert(sizeof(ReportRecord) == 32 && offsetof(ReportRecord, reportId) == 4 && offsetof(ReportRecord, tag) == 8 &&
              offsetof(ReportRecord, reserved) == 12 && offsetof(ReportRecord, data) == 16);

struct ReportRequest {
    const void* context = nullptr;  ///< The sender's, passed through.
    const ReportRecord* record = nullptr;
    DataHandle data;  ///< The sender's own handle.
};
static_assert(sizeof(ReportRequest) == 32 && offsetof(ReportRequest, record) == 8 &&
              offsetof(ReportRequest, data) == 16);

}  // namespace oxel
