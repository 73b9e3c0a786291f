/*
 * Follows metric counts from a timer to their two ways out: a flush, whose accumulated rows are
 * read back by name, and a report, whose rows are read from the reply by number. The fixture
 * switches metrics on and, where the clock can be steered, stops it, so a test sets the elapsed
 * time itself by advancing the clock between creating a timer and counting. What was counted is
 * looked at after a flush or a report, since those calls hand the counts on.
 */
#include <cstring>
#include <map>
#include <optional>

#include "platform/OXEL_DataHandleWrapper.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "standin/kit/Metrics.h"
#include "standin/windows/Clock.h"
#include "support/Fixture.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using namespace std::chrono_literals;
using testing::Pair;
using testing::UnorderedElementsAre;

class MetricsTest : public Fixture {
protected:
    MetricsTest() {
        if (HasStandin()) {
            // Speed 0 leaves AdvanceClock as the one thing that moves time. It is set before a
            // test body creates its timer, so the timer starts on the stopped clock.
            m_stoppedClock.emplace(0);
        }
        standin::EnableMetrics(true);
    }

    /// The rows that a flush finds counted, with their counts.
    static std::map<std::string, int64_t> FlushedCounts() {
        EXPECT_EQ(QvMetricsScanManager::Flush(), Status{0x20FF0000});
        std::map<std::string, int64_t> counts;
        for (const auto& [name, counter] : standin::AccumulatedMetrics()) {
            // Rows without a count are present as well, so they are dropped here and a test can
            // list just the rows it expects.
            if (counter.count != 0) {
                counts[name] = counter.count;
            }
        }
        return counts;
    }

    std::optional<standin::ScopedClockSpeed> m_stoppedClock;
};

int64_t Int64At(const OXEL_DataHandleWrapper& row, MessageId id) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(row.GetBinaryAt(id, bytes), Status{0x20FF0000});
    // Pads a short or absent value with zeros, so the copy below has its 8 bytes even when the
    // check above has failed.
    bytes.resize(8);
    int64_t value = 0;
    std::memcpy(&value, bytes.data(), 8);
    return value;
}

TEST_F(MetricsTest, NothingIsCountedOrReportedWhileTuningIsOff) {
    MetricsTimer timer;
    // The timer already exists when metrics go off, so the count itself must be dropped. The later
    // flush finds all 85 rows and none of them counted.
    standin::EnableMetrics(false);
    timer.Count(Metric::ManualScanFileSuccess);
    CommandReply reply;
    EXPECT_EQ(QvMetricsScanManager::Flush(), Status{0xE0FF000D});
    EXPECT_EQ(QvMetricsScanManager::Report(&reply), Status{0xE0FF000D});
    EXPECT_TRUE(IsNullDataHandle(reply.message));

    standin::EnableMetrics(true);
    EXPECT_THAT(FlushedCounts(), testing::IsEmpty());
    EXPECT_EQ(standin::AccumulatedMetrics().size(), 85u);
}

TEST_F(MetricsTest, ReportNumbersTheEventAndScanTypeRows) {
    OXEL_NEEDS_STANDIN("the steered clock");
    MetricsTimer timer;
    standin::AdvanceClock(250us);
    timer.Count(Metric::ManualScanFileSuccess);
    timer.Count(Metric::ManualScanFileSuccess);
    timer.Count(Metric::RealtimeScanProcessMemoryScanVirusFound);
    timer.Count(Metric::ScanTypeVulnerabilityAssessment);
    timer.Count(Metric::ScanTypeManualProcessMemory);

    CommandReply reply;
    ASSERT_EQ(QvMetricsScanManager::Report(&reply), Status{0x20FF0000});

    const auto report = OXEL_DataHandleWrapper::Adopt(reply.message);
    EXPECT_EQ(report.UInt32Or(0x160002), 71u);
    ASSERT_EQ(report.GetSizeOf(0x160001), 71u);
    std::map<uint32_t, std::pair<int64_t, int64_t>> counted;
    for (uint32_t index = 0; index < 71; ++index) {
        const OXEL_DataHandleWrapper row = report.DataOrNull(0x160001, index);
        // The report also carries the rows that were not counted, so zero counts are skipped to
        // keep the expectation short.
        if (const int64_t count = Int64At(row, 0x160004); count != 0) {
            counted[row.UInt32Or(0x160003)] = {count, Int64At(row, 0x160005)};
        }
    }
    // Each entry is a row number with its count and total time. Two counts at 250 microseconds
    // give row 13 the pair 2 and 500.
    EXPECT_THAT(counted, UnorderedElementsAre(Pair(13, Pair(2, 500)), Pair(53, Pair(1, 250)),
                                              Pair(0x411000, Pair(1, 250)), Pair(0x411010, Pair(1, 250))));
    EXPECT_EQ(standin::AccumulatedMetrics()["ManualScanFileSuccess"].totalTime, 500);
    EXPECT_EQ(QvMetricsScanManager::Report(nullptr), Status{0xE0FF0007});
}

TEST_F(MetricsTest, AmsiBuffersAreCountedBySize) {
    MetricsTimer timer;
    // The sizes sit on the class limits. 0xFFFFF is one byte short of 1 MB and counts as below it,
    // while 0x100000 is exactly 1 MB and opens the next class. Likewise 0x1FFFFFF is the last size
    // under 32 MB, and 0x2000000 is oversize.
    for (const uint64_t size : {0x0, 0xFFFFF, 0x100000, 0x400000, 0x1FFFFFF, 0x2000000}) {
        timer.CountAmsiBufferSize(size);
    }
    EXPECT_THAT(FlushedCounts(), UnorderedElementsAre(Pair("QV_METRICS_AMSI_BUFFER_SIZE_BELOW_1MB", 2),
                                                      Pair("QV_METRICS_AMSI_BUFFER_SIZE_1MB_TO_4MB", 1),
                                                      Pair("QV_METRICS_AMSI_BUFFER_SIZE_4MB_TO_8MB", 1),
                                                      Pair("QV_METRICS_AMSI_BUFFER_SIZE_28MB_TO_32MB", 1),
                                                      Pair("QV_METRICS_AMSI_BUFFER_SIZE_OVERSIZE", 1)));
}

TEST_F(MetricsTest, AmsiScansAreCountedByTheTimeLastMeasured) {
    OXEL_NEEDS_STANDIN("the steered clock");
    // Here the upper limit belongs to the class: exactly 1 second is still 1S, one microsecond
    // more is 2S, and one microsecond past 3 seconds is a long scan.
    for (const auto duration : {1'000'000us, 1'000'001us, 3'000'000us, 3'000'001us}) {
        MetricsTimer timer;
        standin::AdvanceClock(duration);
        timer.Count(Metric::AMSIFileScanSuccess);
        // These 5 seconds must not be counted. If ending the timing measured afresh, all four
        // scans would land in the long class.
        standin::AdvanceClock(5s);
        timer.EndAmsiScanTiming();
    }
    EXPECT_THAT(FlushedCounts(),
                UnorderedElementsAre(Pair("AMSIFileScanSuccess", 4), Pair("QV_METRICS_AMSI_SCAN_TIME_1S", 1),
                                     Pair("QV_METRICS_AMSI_SCAN_TIME_2S", 1), Pair("QV_METRICS_AMSI_SCAN_TIME_3S", 1),
                                     Pair("QV_METRICS_AMSI_SCAN_TIME_LONG_TIME_SCAN", 1)));
}

TEST_F(MetricsTest, FlushLogsTheAmsiFileTypesSeen) {
    OXEL_NEEDS_STANDIN("the steered clock");
    MetricsTimer timer;
    standin::AdvanceClock(12us);
    timer.CountAmsiFileType(50);
    timer.CountAmsiFileType(4059);
    ASSERT_EQ(QvMetricsScanManager::Flush(), Status{0x20FF0000});

    EXPECT_EQ(Log().Count("[S] AMSI File Scan Metrics"), 2u);
    EXPECT_TRUE(Log().Contains("ID[1122302]T[1]M[17]C[4094]: C=1, T=12", 2));
    EXPECT_TRUE(Log().Contains("ID[1118667]T[1]M[17]C[459]: C=1, T=12", 2));

    // Runs through 7005 values, negative ones included. The flush logs 209 lines for them, so many
    // values share a row or have none.
    for (int32_t type = -5; type < 7000; ++type) {
        timer.CountAmsiFileType(type);
    }
    Log().Clear();
    ASSERT_EQ(QvMetricsScanManager::Flush(), Status{0x20FF0000});
    EXPECT_EQ(Log().Count("[S] AMSI File Scan Metrics"), 209u);
}

}  // namespace
}  // namespace oxel::test
