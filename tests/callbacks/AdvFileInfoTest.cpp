// The answers to the engine's advanced file information.
#include <memory>
#include <vector>

#include "callbacks/KoraCallbackData.h"
#include "callbacks/advinfo/OXEL_KoraAdvFileInfoCallback.h"
#include "callbacks/archive/ArchiveLayerTable.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

/// A record with no more behind its header than its payload size says, where reading past its end is caught.
class ShortRecord {
public:
    ShortRecord(AfiId id, std::uint32_t payloadSize)
        : m_bytes(std::make_unique<std::byte[]>(sizeof(KORAFI_HEADER) + payloadSize)) {
        std::construct_at(reinterpret_cast<KORAFI_HEADER*>(m_bytes.get()),
                          KORAFI_HEADER{.id = id, .payloadSize = payloadSize});
    }

    KORAFI_HEADER& Header() { return *reinterpret_cast<KORAFI_HEADER*>(m_bytes.get()); }

private:
    std::unique_ptr<std::byte[]> m_bytes;
};

class AdvFileInfoTest : public Fixture {
public:
    std::uint32_t Send(KORAFI_HEADER& first) { return AdvFileInfoCallback(&engine, &first, &data); }

    void Enter(const KoraExtractInfo& layer) {
        KORAFI_LAYER_BGN begin;
        KORAFI_BGNEXTRACT extract{.info = &layer};
        EXPECT_EQ(Send(begin.header), 0u);
        EXPECT_EQ(Send(extract.header), 0u);
    }

    KoraAfiContext engine;
    ArchiveLayerTable layers;
    KoraCallbackData data{.layerTable = &layers};
};

TEST_F(AdvFileInfoTest, OnlyTheFirstKnownRecordOfAChainIsAnswered) {
    KORAFI_HEADER end{.id = AFI_LAYER_END_ID};
    KORAFI_LAYER_BGN begin{.fileType = 5, .fileSubtype = 6};
    begin.header.next = &end;
    KORAFI_HEADER skipped{.id = AfiId{3}, .next = &begin.header};
    KORAFI_HEADER unknown{.id = AfiId{49}, .next = &skipped};
    KORAFI_HEADER invalid{.id = AFI_LAYER_END_ID, .status = 0, .next = &unknown};

    EXPECT_EQ(Send(invalid), 0u);

    EXPECT_EQ(layers.count, 1);
    EXPECT_EQ(layers.entries[0].fileType, 5);
    EXPECT_EQ(layers.entries[0].fileSubtype, 6);
    EXPECT_EQ(Log().Count("[korax] unknown error", 3), 1u);
    EXPECT_EQ(Log().Count("[korax] unknown event", 3), 1u);

    skipped.next = nullptr;
    EXPECT_EQ(Send(invalid), 1u);
    EXPECT_EQ(AdvFileInfoCallback(&engine, nullptr, &data), 1u);
    EXPECT_EQ(AdvFileInfoCallback(&engine, &end, nullptr), 1u);
}

TEST_F(AdvFileInfoTest, LayersAreCountedOutsideTheTableAndWithoutOne) {
    KORAFI_HEADER end{.id = AFI_LAYER_END_ID};
    KORAFI_PW_PROTECT password{.protection = 2};
    Send(end);
    for (std::uint16_t type = 0; type <= 11; ++type) {
        Enter({.fileType = type, .flags = KoraExtractFlag::Attachment});
        Send(password.header);
    }
    EXPECT_EQ(layers.count, 11);
    EXPECT_EQ(layers.entries[0].fileType, 1);
    EXPECT_EQ(layers.entries[9].fileType, 10);

    data.layerTable = nullptr;
    EXPECT_EQ(Send(end), 1u);
    EXPECT_EQ(Send(password.header), 1u);
    EXPECT_EQ(engine.layerDepth, 10);
}

TEST_F(AdvFileInfoTest, PasswordCountsOnlyOnAnUnbrokenLineOfAttachmentsOfAnEmail) {
    const KoraExtractInfo document{.fileType = 1, .fileSubtype = 6};
    const KoraExtractInfo mail{.fileType = 6010};
    const KoraExtractInfo attached{.fileType = 1, .flags = KoraExtractFlag::Attachment};
    const KoraExtractInfo plain{.fileType = 1};
    const struct {
        std::vector<KoraExtractInfo> layers;
        std::uint32_t protection;
        bool marked;
    } cases[] = {
        {{document, attached, attached}, 0x1, true},
        {{plain, mail, attached}, 0x4, true},
        {{mail, attached}, 0x80000008, true},
        {{mail, attached}, 0x20000000, true},
        {{mail, attached}, 0x80000005, false},
        {{mail, attached}, 0x10, false},
        {{document, plain, attached}, 0x1, false},
        {{mail, plain}, 0x1, false},
        {{attached, attached}, 0x1, false},
        {{{.fileType = 6010, .flags = KoraExtractFlag::Attachment}}, 0x1, false},
    };
    for (const auto& row : cases) {
        layers = {};
        for (const KoraExtractInfo& layer : row.layers) {
            Enter(layer);
        }
        KORAFI_PW_PROTECT password{.protection = row.protection};
        EXPECT_EQ(Send(password.header), 0u);
        EXPECT_EQ(layers.passwordProtected, row.marked) << "case " << &row - cases;
    }
}

TEST_F(AdvFileInfoTest, RecordShorterThanItsLayoutIsRefusedUnread) {
    g_cSCMGSystemConfig.suspiciousTriggerMask = ~0U;
    Enter({.fileType = 1, .fileSubtype = 6});
    layers.entries[1] = {.fileType = 6010, .fileSubtype = 0};  // left by a layer that has ended
    KoraxSourceQuery source{.source_type = 1, .source_subtype = 3};
    data.m_pKoraxSourceQuery = &source;
    const struct {
        AfiId id;
        std::uint32_t payloadSize;
        std::uint32_t answer;
        const char* line;
    } cases[] = {
        {AFI_LAYER_BGN_ID, 8, 1, "invalid KORAFI_LAYER_BGN structure"},
        {AFI_BGNEXTRACT_ID, 12, 1, "invalid KORAFI_BGNEXTRACT structure"},
        {AFI_PW_PROTECT_ID, 0, 1, "invalid KORAFI_PW_PROTECT structure"},
        {AFI_SOURCE_QUERY_ID, 3, 1, "AFI Source query KORAFIH_EXIST_MEMBER desired_access failed!"},
        {AFI_RATIONAL_SCAN_ID, 1, 0, "invalid KORAFI_RATIONAL_SCAN structure"},
        {AFI_COORDINATION_CTX_ID, 4, 0xFFFFFFA7, "HandleKoraxSuspicious, invalid KORAFI_COORDINATION_CTX structure"},
    };
    for (const auto& row : cases) {
        ShortRecord record(row.id, row.payloadSize);
        EXPECT_EQ(Send(record.Header()), row.answer) << row.line;
        EXPECT_TRUE(Log().Contains(row.line, 3));
    }
    // The short layer is still a layer, of no known type, and the table is otherwise as it was.
    EXPECT_EQ(layers.count, 2);
    EXPECT_EQ(engine.layerDepth, 2);
    EXPECT_EQ(layers.entries[0].fileType, 1);
    EXPECT_EQ(layers.entries[0].fileSubtype, 6);
    EXPECT_EQ(layers.entries[1].fileType, KORA_FILE_TYPE_UNKNOWN);
    EXPECT_EQ(layers.entries[1].fileSubtype, KORA_FILE_TYPE_UNKNOWN);
    EXPECT_FALSE(layers.passwordProtected);

    KORAFI_LAYER_BGN unpadded{.fileType = 7, .fileSubtype = 8};
    unpadded.header.payloadSize = 12;
    EXPECT_EQ(Send(unpadded.header), 0u);
    EXPECT_EQ(layers.entries[2].fileSubtype, 8);
}

TEST_F(AdvFileInfoTest, CoordinationOfAScanWithoutItsParameterIsRefused) {
    g_cSCMGSystemConfig.suspiciousTriggerMask = ~0U;
    const KoraCoordination coordination{.triggers = KoraTrigger::DeepScan};
    KORAFI_COORDINATION_CTX record{.coordination = &coordination};
    EXPECT_EQ(Send(record.header), 0xFFFFFFA7);
    EXPECT_TRUE(Log().Contains("[Suspicious][TS] RawEvent is NULL", 3));
}

TEST_F(AdvFileInfoTest, SourceQueryIsAnsweredAsFarAsTheRecordReaches) {
    KORAFI_SOURCE_QUERY query;
    EXPECT_EQ(Send(query.header), 1u);

    KoraxSourceQuery source{.source_type = 1, .source_subtype = 3, .defer_scan = 2, .ulDesiredAccess = 0x20};
    data.m_pKoraxSourceQuery = &source;
    query.header.payloadSize = 71;
    EXPECT_EQ(Send(query.header), 1u);
    EXPECT_EQ(query.source_subtype, 3);
    EXPECT_EQ(query.defer_scan, 0u);

    query.header.payloadSize = 72;
    EXPECT_EQ(Send(query.header), 0u);
    ASSERT_NE(query.desired_access, nullptr);
    EXPECT_EQ(query.desired_access->size, 8u);
    EXPECT_EQ(query.desired_access->desired_access, 0x20u);

    source = {.defer_scan = 1};
    EXPECT_EQ(Send(query.header), 0u);
    EXPECT_EQ(query.desired_access, nullptr);
    EXPECT_EQ(query.defer_scan, 1u);
}

TEST_F(AdvFileInfoTest, ParentProcessIsNamedOnlyWhenKnownAndToAWholeRecord) {
    KoraxParentProcessInfo parent{.caseSensitive = true, .imagePath = "C:\\p.exe", .commandLine = "p /x", .sha1 = {9}};
    data.parentProcess = &parent;
    KORAFI_LM_PARENT_PROC_INFO query;
    EXPECT_EQ(Send(query.header), 1u);

    parent.valid = true;
    KORAFI_HEADER old{.id = AFI_LM_PARENT_PROC_INFO_ID, .version = 0, .payloadSize = 32};
    KORAFI_HEADER cut{.id = AFI_LM_PARENT_PROC_INFO_ID, .payloadSize = 31};
    EXPECT_EQ(Send(old), 1u);
    EXPECT_EQ(Send(cut), 1u);

    ASSERT_EQ(Send(query.header), 0u);
    EXPECT_EQ(query.case_sensitivity, 1u);
    EXPECT_STREQ(query.imagePath, "C:\\p.exe");
    EXPECT_STREQ(query.commandLine, "p /x");
    EXPECT_EQ(query.sha1[0], 9);
}

}  // namespace
}  // namespace oxel::test
