// The callbacks for archive members, and the results and reports that they leave in the archive's record.
#include <algorithm>

#include "CallbackFixture.h"

namespace oxel::test {
namespace {

using testing::IsEmpty;

class ArchiveCallbackTest : public CallbackFixture {
protected:
    OXEL_DataHandleWrapper MemberResult(std::uint32_t index = 0) { return Message().DataOrNull(0x1012E, index); }
    std::uint32_t MemberResultCount() { return Message().GetSizeOf(0x1012E); }

    std::int32_t Extract(KoraResource resource) {
        return OXEL_KoraProcessFileCallback::PostExtractArchCallBackFunc(77, &resource, &Data());
    }

    void Embed(const WString& name) {
        KoraResourceInfo resource{name.c_str(), TEXT("the enclosing document")};
        KoraOleEmbedInfo info{21, 22, &resource};
        OXEL_KoraProcessFileCallback::OleEmbedCallBackFunc(77, &info, &Data());
    }
};

TEST_F(ArchiveCallbackTest, EveryPassedMemberLeavesItsResult) {
    m_decision = 0;
    Task().message.PutString(134081, "request");
    SetFieldText(Data().correlationId, "correlation");
    Virus().detectionLevel = Virus().preventionLevel = 2;

    Extract({this, 5, 6});
    EXPECT_EQ(DetectMember(TEXT("first.txt"), TEXT("First"), 2), 0);
    m_typeName = TEXT("Packer");
    EXPECT_EQ(DetectMember(TEXT("second.txt"), TEXT("Second"), 21), 0);

    EXPECT_EQ(ScanFlags(), 0x4024U);
    EXPECT_EQ(ThreatCode(), 600U);
    EXPECT_EQ(Record().resource.pwszLocation, SCANNED_FILE);
    EXPECT_EQ(Record().result.nSuggestedAction, ActionCode{0});
    EXPECT_EQ(CountedDetections(), 2U);

    ASSERT_EQ(MemberResultCount(), 2U);
    const OXEL_DataHandleWrapper first = MemberResult(0);
    EXPECT_EQ(first.UInt32Or(0x20001), 16U);
    EXPECT_EQ(first.UInt32Or(134074), 100U);
    EXPECT_EQ(first.WStringOrEmpty(134075), TEXT("First"));
    EXPECT_EQ(first.WStringOrEmpty(134078), SCANNED_FILE);
    EXPECT_EQ(first.WStringOrEmpty(1), TEXT("first.txt"));
    EXPECT_EQ(first.UInt32Or(3), 0xE00F0022);
    EXPECT_EQ(first.StringOrEmpty(134081), "request");
    EXPECT_EQ(first.StringOrEmpty(134095), "correlation");
    EXPECT_EQ(first.UInt32Or(134082), 10U);
    EXPECT_EQ(first.UInt32Or(134091), 1U);
    EXPECT_EQ(first.UInt32Or(133072), 5U);
    EXPECT_EQ(first.UInt32Or(133780), 4U);
    EXPECT_EQ(first.Int32Or(134094), 2);
    EXPECT_EQ(first.GetSizeOf(134223), 2U);

    const OXEL_DataHandleWrapper second = MemberResult(1);
    EXPECT_EQ(second.UInt32Or(134082), 5U);
    EXPECT_EQ(second.UInt32Or(133072), 0xFFFFU);
    EXPECT_EQ(second.GetSizeOf(134223), 20U);
}

TEST_F(ArchiveCallbackTest, SpywareMemberHasAFormOfItsOwn) {
    m_typeName = TEXT("Spyware");
    DetectMember(TEXT("member"));

    EXPECT_EQ(MemberResultCount(), 0U);
    const OXEL_DataHandleWrapper result = Message().DataOrNull(0x1012F);
    EXPECT_EQ(result.UInt32Or(0x20001), 15U);
    EXPECT_EQ(result.WStringOrEmpty(133767), TEXT("Test.Marker"));
    EXPECT_EQ(result.WStringOrEmpty(134274), TEXT("member"));
    EXPECT_EQ(result.Int32Or(134283), 100);
    EXPECT_EQ(result.StringOrEmpty(134081).size(), 36U);
    EXPECT_EQ(result.GetSizeOf(134223), 0U);
}

TEST_F(ArchiveCallbackTest, ResultCarriesTheSignersAndProcessesOfTheArchive) {
    g_cSCMGSystemConfig.detectionLogEnrichmentLevel = 1;
    Record().nSubjectProcessId = 42;
    SystemInfo().On(0x23201005, [](void*, void* out) {
        SiProcessChainReply::FromOut(out).chain.emplace_back().processId = 42;
        return OXEL_SUCCESS;
    });
    SystemInfo().On<SiSignerInfoRequest>(0x23200025, [](SiSignerInfoRequest& request) {
        request.count = 3;
        SetFieldText(request.entries[0].name, TEXT("one"));
        SetFieldText(request.entries[2].name, TEXT("three"));
        return OXEL_SUCCESS;
    });
    DetectMember(TEXT("member"));

    const OXEL_DataHandleWrapper result = MemberResult();
    EXPECT_EQ(result.DataOrNull(0x1A0008).DataOrNull(0x1A0002).UInt32Or(133782), 42U);
    EXPECT_EQ(result.UInt32Or(133688), 2U);
    EXPECT_EQ(result.DataOrNull(0x1A0006, 0).WStringOrEmpty(133789), TEXT("one"));
    EXPECT_EQ(result.DataOrNull(0x1A0006, 1).WStringOrEmpty(133789), TEXT(""));
}

TEST_F(ArchiveCallbackTest, ActionFallsOnTheArchiveWhenMembersMayNotBeTouched) {
    Data().flags = CallbackFlag::RestorePossible;
    EXPECT_EQ(DetectMember(TEXT("member")), -88);

    EXPECT_EQ(m_engineAction, 0);
    EXPECT_EQ(ScanFlags(), 0x4024U);
    EXPECT_EQ(WordsOf(Record().result), (ResultWords{0, 0, 4, 0xE0FF0001, 4}));
    EXPECT_EQ(Record().result.flags.Bits(), 0x2U);
    EXPECT_EQ(Record().backupFlags.Bits(), 0x2U);
    EXPECT_EQ(MemberResult().Int32Or(133076), 12);
}

TEST_F(ArchiveCallbackTest, EngineCleansOnlyADirectMemberOnTheFirstPass) {
    const struct {
        std::int32_t decision;
        bool cleanable;
        int layer, pass;
        std::int32_t action;
    } cases[] = {{3, true, 1, 1, 3},  {3, false, 1, 1, 4}, {3, true, 3, 1, 4},
                 {10, true, 1, 1, 4}, {11, true, 1, 2, 0}, {3, true, 1, 2, 4}};
    m_allowsMemberAction = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan();
        m_decision = c.decision;
        Virus().flags.Set(KoraVirusFlag::Cleanable, c.cleanable);
        Data().passCount = c.pass;
        EXPECT_EQ(DetectMember(TEXT("member"), TEXT("Test.Marker"), c.layer), 0);
        EXPECT_EQ(m_engineAction, c.action);
        EXPECT_EQ(Record().resource.pwszLocation, SCANNED_FILE);
    }

    EXPECT_EQ(Call(2, 0, 4), 0);
    EXPECT_EQ(MemberResult().Int32Or(133076), 4);
    EXPECT_EQ(MemberResult().UInt32Or(3), 0xE0FF0016);
}

TEST_F(ArchiveCallbackTest, CleanedMemberLeadsToARescanOfTheArchive) {
    m_allowsMemberAction = true;
    m_decision = 3;
    DetectMember(TEXT("member"));
    Call(2, 0, 3);
    EXPECT_EQ(ScanFlags(), 0x402CU);

    ReturnToFile();
    Call(2, 0);
    EXPECT_EQ(ThreatCode(), 601U);
}

TEST_F(ArchiveCallbackTest, FailedCleanOfAMemberTurnsIntoItsDeletion) {
    m_allowsMemberAction = true;
    m_decision = 3;
    DetectMember(TEXT("member"));

    EXPECT_EQ(Call(2, -81, 3), 0);
    EXPECT_EQ(m_engineAction, 4);
    EXPECT_EQ(Call(3, -97, 4), static_cast<std::int32_t>(0xE00F000B));
    EXPECT_EQ(ThreatCode(), 600U);
    EXPECT_EQ(WordsOf(Record().result), (ResultWords{0, 0, 4, 0xE00F000B, 15}));
}

TEST_F(ArchiveCallbackTest, MemberThatCannotBeDeletedIsReportedAndKeepsTheAccessBlocked) {
    const struct {
        std::int32_t code;
        std::uint32_t status, archiveThreat, memberThreat;
    } cases[] = {{-97, 0xE00F000B, 600, 0}, {-81, 0xE00F0022, 0, 100}, {-80, 0xE00F0023, 0, 602}};
    m_allowsMemberAction = true;
    m_decision = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        NewScan(RequestKind::Realtime);
        DetectMember(TEXT("member"));

        EXPECT_EQ(Call(2, c.code, 4), static_cast<std::int32_t>(c.status));

        EXPECT_EQ(Item().status, Status{0xE0180018});
        EXPECT_EQ(ThreatCode(), c.archiveThreat);
        EXPECT_EQ(MemberResult().UInt32Or(134074), c.memberThreat);
    }
}

TEST_F(ArchiveCallbackTest, StrictestMemberDecidesTheAccessInAnyOrder) {
    const std::pair<std::vector<std::int32_t>, std::uint32_t> archives[] = {
        {{0, 12, 22}, 0xE0180018}, {{0, 22}, 0x20180022}, {{0, 11}, 0x20180018}};
    m_allowsMemberAction = true;
    for (auto [decisions, verdict] : archives) {
        do {
            NewScan(RequestKind::Realtime);
            Virus().moltLevel = 2;
            for (const std::int32_t decision : decisions) {
                m_decision = decision;
                DetectMember(TEXT("member"));
            }
            EXPECT_EQ(Item().status, Status{verdict}) << testing::PrintToString(decisions);

            m_decision = 0;
            ReturnToFile();
            Detect();
            EXPECT_EQ(Item().status, Status{verdict}) << "after a passed detection of the archive itself";
        } while (std::ranges::next_permutation(decisions).found);
    }
}

TEST_F(ArchiveCallbackTest, MemberOfAScanWithoutCorrelationIdOrRawEvent) {
    NewScan(RequestKind::Realtime);
    Task().event.pOxel_Raw_Event = nullptr;
    DetectMember(TEXT("member"));
    EXPECT_EQ(MemberResult().StringOrEmpty(134095), "");
    EXPECT_EQ(MemberResult().UInt32Or(134092), 0xFFFFFFFF);
}

TEST_F(ArchiveCallbackTest, MemberIsNeverHeldAgainstACensusButItsPatternMayDropIt) {
    Script(ID_INTERFACE_QVREP_CS).AnswerOthers(OXEL_SUCCESS);
    m_decision = 4;
    for (const bool dropWhenUndecided : {false, true}) {
        SCOPED_TRACE(dropWhenUndecided);
        NewScan();
        Block().fileType = 7;
        Block().m_koCensusThreshold.m_bNeedCensusThresholdProp = true;
        Block().m_koCensusThreshold.flags.Set(KoraCensusFlag::DropWhenUndecided, dropWhenUndecided);

        EXPECT_EQ(DetectMember(TEXT("member")), dropWhenUndecided ? 0 : -88);
        EXPECT_EQ(MemberResultCount(), dropWhenUndecided ? 0U : 1U);
        EXPECT_EQ(m_requests.size(), dropWhenUndecided ? 0U : 1U);
    }
    EXPECT_EQ(Script(ID_INTERFACE_QVREP_CS).Count(0x2E900003), 0U);
}

TEST_F(ArchiveCallbackTest, UserDefinedMemberIsActedOnWhenTheContextAllowsIt) {
    const Sha1Digest list{1};
    KoraSuggestedAction entry{.type = SuggestionType::UserDefinedUdf, .detectionName = "Mine", .defListSha1 = &list};
    Block().suggestedActions = &entry;

    EXPECT_EQ(DetectMember(TEXT("member")), -88);
    EXPECT_EQ(MemberResult().UInt32Or(134074), 113U);
    EXPECT_EQ(MemberResult().UInt32Or(134091), 9U);

    Config().Set(0x10F1000F, true);
    EXPECT_EQ(DetectMember(TEXT("member")), 0);
    EXPECT_EQ(m_engineAction, 4);
    EXPECT_THAT(m_requests, IsEmpty());
}

TEST_F(ArchiveCallbackTest, MemberErrorsAreHandledByTheirKind) {
    const struct {
        std::int32_t code, answer;
        std::uint32_t flags, threat, results;
    } cases[] = {{-96, -96, 0x24, 602, 0}, {-66, 0, 0x44, 0, 0}, {-92, 0, 0x4, 0, 0}, {-80, 0, 0x4, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        NewScan();
        EnterMember(TEXT("member"));
        EXPECT_EQ(Call(1, c.code), c.answer);
        EXPECT_EQ(ScanFlags(), c.flags);
        EXPECT_EQ(ThreatCode(), c.threat);
        EXPECT_EQ(MemberResultCount(), c.results);
        EXPECT_EQ(Message().DataOrNull(0x10028).Int32Or(11), c.code);
    }
    EXPECT_EQ(MemberResult().UInt32Or(134074), 602U);
    EXPECT_EQ(MemberResult().WStringOrEmpty(1), TEXT("member"));
    EXPECT_EQ(MemberResult().UInt32Or(3), 0xE00F0023);
}

TEST_F(ArchiveCallbackTest, ErrorOnANamelessMemberAmendsTheLastReport) {
    Embed(TEXT("an embedded object"));
    Embed(TEXT("the last embedded object"));
    Extract({this, 5, 6});
    EnterMember(TEXT(""));
    Call(1, -92);
    Call(1, -91);  // Its type is no longer known, so this one gets a report of its own.
    ReturnToFile();
    Call(1, 0);

    ASSERT_EQ(m_reports.at(0).GetSizeOf(0x10028), 4U);
    EXPECT_EQ(m_reports[0].DataOrNull(0x10028, 0).Int32Or(11, 1), 0);
    const OXEL_DataHandleWrapper amended = m_reports[0].DataOrNull(0x10028, 1);
    EXPECT_EQ(amended.Int32Or(11), -92);
    EXPECT_EQ(amended.UInt32Or(3), 0x10U);
    EXPECT_EQ(amended.WStringOrEmpty(5), TEXT("the enclosing document"));
    EXPECT_EQ(amended.WStringOrEmpty(6), TEXT("the last embedded object"));
}

TEST_F(ArchiveCallbackTest, EngineIsAskedOnlyForATypeThatIsNotKnown) {
    Engine().On<KoraResourceTypeRequest, KoraResourceTypeReply>(0x20F00408, [](auto&, KoraResourceTypeReply& reply) {
        reply = {8, 9, OXEL_SUCCESS};
        return OXEL_SUCCESS;
    });
    const std::pair<KoraResource, std::uint16_t> cases[] = {{{this, 5, 6}, 5}, {{this}, 8}, {{nullptr, 5, 6}, 0xFFFF}};
    for (const auto& [resource, type] : cases) {
        EXPECT_EQ(Extract(resource), 1);
        EXPECT_EQ(Record().member.fileType, type);
    }
    EXPECT_EQ(OXEL_KoraProcessFileCallback::PostExtractArchCallBackFunc(77, nullptr, &Data()), 0);
    EXPECT_EQ(OXEL_KoraProcessFileCallback::PostExtractArchCallBackFunc(77, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace oxel::test
