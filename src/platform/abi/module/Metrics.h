// The message with which the scan manager answers CMD_SCAN_MANAGER_METRICS_REPORT.
#pragma once

#include <cstdint>

#include "platform/abi/DataHandle.h"

namespace oxel {

inline constexpr MessageId MSG_ID_METRICS_ROW_COUNT = 0x160002;
inline constexpr MessageId MSG_ID_METRICS_ROW = 0x160001;  ///< Nested, one for each row; holds the next three.
inline constexpr MessageId MSG_ID_METRICS_ID = 0x160003;
inline constexpr MessageId MSG_ID_METRICS_COUNT = 0x160004;       ///< Eight bytes.
inline constexpr MessageId MSG_ID_METRICS_TOTAL_TIME = 0x160005;  ///< Eight bytes: microseconds.

/// The event rows are numbered from 0, the scan-type rows from here.
inline constexpr std::uint32_t METRICS_ID_FIRST_SCAN_TYPE = 0x411000;

}  // namespace oxel
