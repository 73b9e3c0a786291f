/*
 * Scans buffers in memory and checks that a detection comes back in the item's status while the
 * scan itself succeeds and no action is sent. ScanBuffer puts the bytes into a new realtime task
 * and keeps the item's status in m_verdict, so a call overwrites the verdict of the one before.
 * The constructor starts the module, so whatever a test scripts or removes acts on a running one.
 */
#include <string>

#include "platform/ScopeExit.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "standin/kit/Metrics.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

class AmsiScan : public ScanFixture {
protected:
    AmsiScan() { StartModule(); }

    Status ScanBuffer(const void* bytes, std::size_t size) {
        ScanTask task = ScanTask::Realtime(ScanType::AmsiBuffer);
        task.Item().amsi = {bytes, static_cast<std::uint32_t>(size)};
        const Status status = Scan(task);
        m_verdict = task.Item().status;
        return status;
    }
    Status ScanBuffer(std::string_view text) { return ScanBuffer(text.data(), text.size()); }

    Status m_verdict{};
};

TEST_F(AmsiScan, VerdictIsInTheItemAndNoActionIsTaken) {
    EXPECT_EQ(ScanBuffer("a marked script"), OXEL_SUCCESS);
    EXPECT_EQ(m_verdict, Status{0xE002001D});
    EXPECT_TRUE(Log().Contains("[AMSI File Scan] Virus found!; Virus Name: Test_Marker", 4));

    EXPECT_EQ(ScanBuffer("a clean script"), OXEL_SUCCESS);
    EXPECT_EQ(m_verdict, Status{});
    EXPECT_THAT(ActionManager().Commands(), testing::IsEmpty());
}

TEST_F(AmsiScan, SizeLimitIsInclusiveAndEverySizeIsCounted) {
    standin::EnableMetrics(true);
    const ScopeExit reset(standin::ResetMetrics);
    // This handler does not touch the bytes, which matters because the 32 MB buffer below is
    // really an empty literal.
    Engine().On<KoraBufferScanRequest, KoraBufferScanReply>(
        CMD_KORA_ENG_SCAN_BUFFER, [](auto&, auto& reply) { return reply.status = OXEL_KORA_NO_VIRUS; });
    EXPECT_EQ(ScanBuffer("", 0), Status{0xA00F0002});
    EXPECT_EQ(ScanBuffer(nullptr, 5), Status{0xE0FF0007});
    EXPECT_EQ(ScanBuffer("", 0x2000001), Status{0xE0FF0007});
    EXPECT_EQ(ScanBuffer("", 0x2000000), OXEL_SUCCESS);
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_SCAN_BUFFER), 1u);

    ASSERT_EQ(QvMetricsScanManager::Flush(), OXEL_SUCCESS);
    auto metrics = standin::AccumulatedMetrics();
    // Sizes 0 and 5 are counted here although neither was scanned. The limit 0x2000000 is scanned,
    // but counts as oversize together with 0x2000001.
    EXPECT_EQ(metrics["QV_METRICS_AMSI_BUFFER_SIZE_BELOW_1MB"].count, 2u);
    EXPECT_EQ(metrics["QV_METRICS_AMSI_BUFFER_SIZE_OVERSIZE"].count, 2u);
    EXPECT_EQ(metrics["AMSIFileScanSuccess"].count, 1u);
}

TEST_F(AmsiScan, UnscannedBufferFailsWithoutAVerdict) {
    Engine().Mark("broken", {.status = Status{0xE00F0011}});
    EXPECT_EQ(ScanBuffer("broken"), Status{0xE00F0011});

    // The marker would be detected, but without the callback the scan fails first and the verdict
    // stays empty.
    Engine().Answer(CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK, Status{0xE00F0007});
    EXPECT_EQ(ScanBuffer(MARKER), Status{0xE0FF0001});
    EXPECT_EQ(m_verdict, Status{});

    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(ScanBuffer(MARKER), Status{0xE0FF0001});
}

}  // namespace
}  // namespace oxel::test
