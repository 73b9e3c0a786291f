// Counts what the scans do and how long it takes them, while the platform has metrics tuning switched on.
#pragma once

#include <kitMetrics.h>

#include <cstdint>

#include "platform/abi/Status.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "scanmanager/metrics/Metric.h"

namespace oxel {

/// Times a piece of work from its construction. Each `Count` adds one event, and the time so far, to a row; work that
/// is never counted leaves no trace.
class MetricsTimer {
public:
    MetricsTimer();
    MetricsTimer(const MetricsTimer&) = delete;
    MetricsTimer& operator=(const MetricsTimer&) = delete;

    void Count(Metric metric);

    /// Counts an AMSI buffer in the row of its size.
    void CountAmsiBufferSize(uint64_t bytes);

    /// Counts an AMSI buffer under its true file type, or as unknown when the type has no row.
    void CountAmsiFileType(int32_t fileType);

    /// Counts an AMSI scan in the scan-time row chosen by the time that the previous `Count` measured.
    void EndAmsiScanTiming();

private:
    QVPerformanceTiming m_timing{};
};

namespace QvMetricsScanManager {

/// Hands every row to the metrics library and logs the AMSI file types seen. Fails when metrics tuning is off.
Status Flush();

/// Zeroes every row, as a freshly loaded module has them. Call it only while no thread of the module runs.
void Reset();

/// Answers the metrics report command: the event and scan-type rows go to `reply`, which may be null, and are flushed.
Status Report(CommandReply* reply);

}  // namespace QvMetricsScanManager

}  // namespace oxel
