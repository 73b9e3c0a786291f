#include "scanmanager/metrics/QvMetricsScanManager.h"

#include <kitMsgBuffer.h>

#include <atomic>
#include <map>
#include <utility>

#include "platform/Log.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/module/Metrics.h"

namespace oxel {
namespace {

/// Reset only between the module's lives. The two numbers are added apart, so a reader may see a count without its
/// time.
class MetricsCounterRow {
public:
    /// Counts one event with the time since the timing's start.
    void Add(QVPerformanceTiming& timing) {
        if (QVIsMetricsTuningEnabled() && QVEndPerformanceTuning(timing)) {
            m_count.fetch_add(1, std::memory_order_relaxed);
            m_total.fetch_add(timing.elapsedMicroseconds, std::memory_order_relaxed);
        }
    }

    QVPerformanceCounter Read() const { return {m_count, m_total}; }

    void Reset() {
        m_count = 0;
        m_total = 0;
    }

private:
    std::atomic<int64_t> m_count = 0;
    std::atomic<int64_t> m_total = 0;
};

MetricsCounterRow g_rows[std::size(METRIC_NAMES)];

constexpr uint32_t FIRST_SCAN_TYPE_ROW = ToUnderlying(Metric::ScanTypeVulnerabilityAssessment);
constexpr uint32_t REPORTED_ROWS = ToUnderlying(Metric::AmsiBufferSizeOversize);  // The events and the scan types.

// ---- AMSI buffers by true file type. A metric id is made of three parts: T (4 bits), M (8 bits) and C (12 bits).

struct AmsiFileTypeMetric {
    uint32_t id = 0;
    MetricsCounterRow row;
};

constexpr int32_t UNKNOWN_FILE_TYPE = -2;
constexpr uint32_t AMSI_FILE_TYPE_METRIC_BASE = 0x111000;
constexpr uint32_t METRIC_C_MASK = 0xFFF;

std::map<int32_t, AmsiFileTypeMetric> BuildMetricsIdMap() {
    struct Range {
        int32_t first;
        int32_t last;
        int32_t offset = 0;  ///< From the file type to C.
    };
    constexpr Range FILE_TYPES[] = {
        {-2, 49},
        {51, 54},
        {57, 58},
        {61, 61},
        {65, 66},
        {68, 72},
        {74, 76},
        {78, 81},
        {83, 87},
        {90, 90},
        {92, 92},
        {94, 104},
        {106, 107},
        {109, 110},
        {112, 112},
        {115, 129},
        {200, 207},
        {1000, 1004},
        {2000, 2005},
        {4000, 4059, -3600},
        {6000, 6008, -5400},
        {6010, 6019, -5400},
    };
    std::map<int32_t, AmsiFileTypeMetric> map;
    for (const Range& range : FILE_TYPES) {
        for (int32_t type = range.first; type <= range.last; ++type) {
            map[type].id = AMSI_FILE_TYPE_METRIC_BASE | (static_cast<uint32_t>(type + range.offset) & METRIC_C_MASK);
        }
    }
    return map;
}

std::map<int32_t, AmsiFileTypeMetric> g_mapMetricsId = BuildMetricsIdMap();  // Never resized, so it needs no lock.

void LogAmsiFileTypes() {
    for (const auto& [type, metric] : g_mapMetricsId) {
        if (const QVPerformanceCounter counter = metric.row.Read(); counter.count != 0) {
            LOG_AS(LOG_MODULE_METRICS, LogLevel::Trace)
                << "[S] AMSI File Scan Metrics ID[" << Decimal(metric.id) << "]T[" << Decimal(metric.id >> 20 & 0xF)
                << "]M[" << Decimal(metric.id >> 12 & 0xFF) << "]C[" << Decimal(metric.id & METRIC_C_MASK)
                << "]: C=" << Decimal(counter.count) << ", T=" << Decimal(counter.totalTime) << "\n";
        }
    }
}

// ---- The rows of an AMSI buffer.

Metric BufferSizeRow(uint64_t bytes) {
    constexpr uint64_t MIB = 1 << 20;
    if (bytes < MIB) {
        return Metric::AmsiBufferSizeBelow1MB;
    }
    if (bytes >= 32 * MIB) {
        return Metric::AmsiBufferSizeOversize;
    }
    return static_cast<Metric>(ToUnderlying(Metric::AmsiBufferSize1MBTo4MB) + bytes / (4 * MIB));
}

Metric ScanTimeRow(int64_t microseconds) {
    constexpr int64_t SECOND = 1'000'000;
    if (microseconds <= SECOND) {
        return Metric::AmsiScanTime1S;
    }
    if (microseconds <= 2 * SECOND) {
        return Metric::AmsiScanTime2S;
    }
    return microseconds <= 3 * SECOND ? Metric::AmsiScanTime3S : Metric::AmsiScanTimeLongTimeScan;
}

// ---- The report.

void BuildCounterMessage(OXEL_DataHandleWrapper& root, uint32_t id, const QVPerformanceCounter& counter) {
    OXEL_DataHandleWrapper item(MSG_ID_METRICS_ROW);
    item.PutUInt32(MSG_ID_RESULT, 0);
    item.PutUInt32(MSG_ID_METRICS_ID, id);
    item.PutBinary(MSG_ID_METRICS_COUNT, &counter.count, sizeof(counter.count));
    item.PutBinary(MSG_ID_METRICS_TOTAL_TIME, &counter.totalTime, sizeof(counter.totalTime));
    root.PutData(item);
}

OXEL_DataHandleWrapper BuildReport() {
    OXEL_DataHandleWrapper root;
    root.PutUInt32(MSG_ID_METRICS_ROW_COUNT, REPORTED_ROWS);
    for (uint32_t row = 0; row < REPORTED_ROWS; ++row) {
        const uint32_t id = row < FIRST_SCAN_TYPE_ROW ? row : METRICS_ID_FIRST_SCAN_TYPE + row - FIRST_SCAN_TYPE_ROW;
        BuildCounterMessage(root, id, g_rows[row].Read());
    }
    return root;
}

}  // namespace

MetricsTimer::MetricsTimer() {
    QVStartPerformanceTuning(m_timing);
}

void MetricsTimer::Count(Metric metric) {
    g_rows[ToUnderlying(metric)].Add(m_timing);
}

void MetricsTimer::CountAmsiBufferSize(uint64_t bytes) {
    Count(BufferSizeRow(bytes));
}

void MetricsTimer::CountAmsiFileType(int32_t fileType) {
    g_mapMetricsId.at(g_mapMetricsId.contains(fileType) ? fileType : UNKNOWN_FILE_TYPE).row.Add(m_timing);
}

void MetricsTimer::EndAmsiScanTiming() {
    Count(ScanTimeRow(m_timing.elapsedMicroseconds));
}

void QvMetricsScanManager::Reset() {
    for (MetricsCounterRow& row : g_rows) {
        row.Reset();
    }
    for (auto& [type, metric] : g_mapMetricsId) {
        metric.row.Reset();
    }
}

Status QvMetricsScanManager::Flush() {
    if (!QVIsMetricsTuningEnabled()) {
        return OXEL_ERR_INTERFACE_NOT_READY;
    }
    for (size_t row = 0; row < std::size(g_rows); ++row) {
        const QVPerformanceCounter counter = g_rows[row].Read();
        QVAccumulatePerformanceTuning(METRIC_NAMES[row], &counter);
    }
    LogAmsiFileTypes();
    return OXEL_SUCCESS;
}

Status QvMetricsScanManager::Report(CommandReply* reply) {
    LOG_TRACE << "Receive get metrics command";
    if (!QVIsMetricsTuningEnabled()) {
        LOG_WARNING << "Get metrics report error code: " << OXEL_ERR_INTERFACE_NOT_READY;
        return OXEL_ERR_INTERFACE_NOT_READY;
    }
    const OXEL_DataHandleWrapper report = BuildReport();
    if (const Status flushed = Flush(); Failed(flushed)) {
        LOG_WARNING << "Dump metrics data error code: " << flushed;
    }
    if (reply == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    return OXEL_Msg_DuplicateDataHandle(report.Handle(), &reply->message);
}

}  // namespace oxel
