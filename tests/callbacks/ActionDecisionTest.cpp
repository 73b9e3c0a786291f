// How a detection's action is chosen: the request, the engine's list of suggestions and the census.
#include "CallbackFixture.h"
#include "callbacks/action/DetectionNames.h"
#include "platform/abi/services/Census.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

// Adds the two outside voices in a decision to the fixture: the engine's linked list of
// suggestions and the census reply. Both must be set up before Detect, which makes the decision.
class ActionDecisionTest : public CallbackFixture {
protected:
    /// Entry i is named by the letter 'A' + i.
    void Suggest(const std::vector<std::uint16_t>& types) {
        static constexpr const char* NAMES[] = {"A", "B", "C", "D"};
        // The vector gets its full size before the entries are linked, because growing it later
        // would move them and leave the next pointers dangling. There are names for four entries
        // at most.
        m_entries.assign(types.size(), {});
        for (std::size_t i = 0; i < types.size(); ++i) {
            m_entries[i] = {.type = SuggestionType{types[i]},
                            .detectionName = NAMES[i],
                            .action = ActionCode::Delete,
                            .next = i + 1 < types.size() ? &m_entries[i + 1] : nullptr};
        }
        Block().suggestedActions = m_entries.data();
    }

    // The handler runs later, during Detect, so it captures the arguments by value. It also checks
    // that the census is asked about the scanned file.
    void AnswerCensus(std::int32_t rating, std::uint32_t prevalence, std::uint32_t maturity) {
        Script(ID_INTERFACE_QVREP_CS)
            .On<CensusQueryRequest, CensusQueryReply>(0x2E900003, [=](CensusQueryRequest& in, CensusQueryReply& out) {
                EXPECT_EQ(in.path, SCANNED_FILE);
                out = {static_cast<CensusRating>(rating), prevalence, maturity};
                return OXEL_SUCCESS;
            });
    }

    void DetectGenericExecutable() {
        NewScan();
        m_typeName = TEXT("Generic");
        // Set between NewScan and Detect, so that the values belong to the scan being decided.
        Block().fileType = 7;
        Detect();
    }

    std::int32_t Suggestion() { return ToUnderlying(Record().result.nSuggestedAction); }

    // A member, because the block and the entries hold plain pointers into it that must stay good
    // through Detect.
    std::vector<KoraSuggestedAction> m_entries;
};

TEST(DetectionNamesTest, GfrTablesMatchByPrefixSuffixAndLastPart) {
    for (const WCHAR* name : {TEXT("mal_X"), TEXT("TROJ_GEN.1"), TEXT("X.gen"), TEXT("X.UVP"), TEXT("X.UVPa")}) {
        EXPECT_TRUE(MatchGfrTable(name)) << testing::PrintToString(WString(name));
    }
    // Near misses: a prefix that is not at the start, a last part without a dot before it, one in
    // the wrong case, and one that is followed by a further part. X.UVPa above passes because the
    // last part need only begin with the entry.
    for (const WCHAR* name : {TEXT(""), TEXT("xMal_"), TEXT("GEN"), TEXT("X.uvp"), TEXT("X.UVP.b"), TEXT("UVP")}) {
        EXPECT_FALSE(MatchGfrTable(name)) << testing::PrintToString(WString(name));
    }
}

TEST_F(ActionDecisionTest, OptionsFollowTheNameAndTheStateOfTheScan) {
    // Measured against the 7 of the plain first case, the name virus.win32.X takes away 4 and the
    // flag 0x1000 takes away 2. The flag 0x400 alone changes nothing but together with 0x4000
    // leaves 0, and 0x100000 shows up in the request's flags instead of its options.
    const struct {
        const WCHAR* name;
        std::uint32_t scanFlags, options, requestFlags;
    } cases[] = {
        {TEXT("Other"), 0, 7, 0},       {TEXT("virus.win32.X"), 0, 3, 0},    {TEXT("Other"), 0x1000, 5, 0},
        {TEXT("HEUR_X"), 0x3000, 7, 0}, {TEXT("Other"), 0x400, 7, 0},        {TEXT("Other"), 0x4400, 0, 0},
        {TEXT("PE_X"), 0x2000, 1, 0},   {TEXT("Other"), 0x100000, 7, 0x200},
    };
    for (const auto& c : cases) {
        // Prints the index of the failing case. This needs c to be a reference, since the address
        // of a copy would not lie within the array.
        SCOPED_TRACE(&c - cases);
        NewScan();
        Data().flags = Flags<CallbackFlag>::FromBits(c.scanFlags);
        Detect(c.name);
        // Must be an assertion that ends the test, as the next lines read the first element.
        ASSERT_EQ(m_requests.size(), 1U);
        EXPECT_EQ(m_requests[0].options, c.options);
        EXPECT_EQ(m_requests[0].parameter, 1U);
        EXPECT_EQ(m_requests[0].flags, c.requestFlags);
    }
}

TEST_F(ActionDecisionTest, DetectionAboveThePreventionLevelPassesUnasked) {
    // Level 3 lies above the limit of 2, so nobody is asked for an action, yet the record is
    // filled in and the skip is logged.
    Virus().detectionLevel = 3;
    Virus().preventionLevel = 2;
    Detect();
    EXPECT_THAT(m_requests, IsEmpty());
    EXPECT_EQ(WordsOf(Record().result), (ResultWords{0xFFFFFFFF, 0xE0FF0001, 0, 0x20FF0000, 0}));
    EXPECT_TRUE(Log().Contains("[Skip] Virus found!", 3));

    // Equal levels are within the limit, so this detection is asked about. It accounts for the
    // single request, as the one before made none.
    Virus().preventionLevel = 3;
    Detect();
    EXPECT_EQ(m_requests.size(), 1U);
}

TEST_F(ActionDecisionTest, VerdictFollowsTheSuggestion) {
    // Decision 22 gets its own verdict when the level reaches a nonzero minimum: 2 against 2 does,
    // while 1 against 2 and 4 against 5 do not. A minimum of 0 turns this off, so even level 4
    // ends with the verdict of decisions 0 and 11.
    const struct {
        std::int32_t decision;
        std::uint16_t moltLevel;
        std::uint32_t minLevel, verdict;
    } cases[] = {
        {0, 0, 2, 0x20180018},  {11, 0, 2, 0x20180018}, {10, 0, 2, 0xE0180018}, {22, 1, 2, 0x20180018},
        {22, 2, 2, 0x20180022}, {22, 4, 0, 0x20180018}, {22, 4, 5, 0x20180018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan(RequestKind::Realtime);
        m_decision = c.decision;
        Virus().moltLevel = c.moltLevel;
        g_cSCMGSystemConfig.moltDedupMinLevel = c.minLevel;
        Detect();
        EXPECT_EQ(Item().status, Status{c.verdict});
    }
}

TEST_F(ActionDecisionTest, FailedRequestAllowsTheAccess) {
    NewScan(RequestKind::Realtime);
    // The request itself fails here, and the status is the same one that decisions 0 and 11 give
    // above.
    ActionManager().Answer(39099, OXEL_ERR_FAIL);
    Detect();
    EXPECT_EQ(Item().status, Status{0x20180018});
    EXPECT_EQ(ScanFlags(), 0x20U);
}

TEST_F(ActionDecisionTest, ListYieldsItsHighestRankingEntry) {
    // Type 2 beats 1, which beats 0, and among equals the first entry wins, as {1, 1} and {2, 2}
    // show by yielding A. With decision 12, a type 0 entry beside a type 1 leaves the detection
    // its own name and threat code 100; a type 2 entry wins even then.
    const struct {
        std::vector<std::uint16_t> types;
        std::int32_t decision;
        const WCHAR* name;
        std::uint32_t threat;
    } cases[] = {
        {{0, 1}, 12, TEXT("Test.Marker"), 100}, {{0, 1}, 11, TEXT("B"), 114}, {{1, 0}, 12, TEXT("Test.Marker"), 100},
        {{1, 0}, 22, TEXT("A"), 114},           {{1, 1}, 12, TEXT("A"), 114}, {{0, 1, 2}, 12, TEXT("C"), 113},
        {{2, 2}, 12, TEXT("A"), 113},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan();
        m_decision = c.decision;
        Suggest(c.types);
        Detect();
        EXPECT_EQ(WString(Record().threat.wszName), c.name);
        EXPECT_EQ(ThreatCode(), c.threat);
    }

    NewScan();
    // The name in the request follows another rule than the record's: it is that of the first type
    // 0 entry, not of the type 2 entry before it.
    Suggest({2, 0, 0});
    Detect();
    EXPECT_THAT(m_requests, ElementsAre(Field(&SeenRequest::name, TEXT("B"))));
}

TEST_F(ActionDecisionTest, ConfiguredActionOverridesEvenTheWhiteList) {
    ListFileUnder(0);
    const Sha1Digest list{1, 2, 3};
    // Each call starts a new scan and builds the list again, so the steps below differ just in
    // their configuration. The digest is held by pointer and therefore lives outside the lambda.
    const auto detect = [&] {
        NewScan();
        Virus().detectionLevel = 4;
        Suggest({1});
        m_entries[0].defListSha1 = &list;
        Detect();
    };

    detect();
    EXPECT_EQ(WordsOf(Record().result), (ResultWords{0, 0, 10, 0xE0FF0001, 10}));
    EXPECT_EQ(Record().szDefListSha1, list);
    EXPECT_EQ(Record().detectionLevel, -1);

    // A configured 12 is taken as it stands, whereas -1 ends as 11.
    for (const auto& [configured, suggestion] : {std::pair(12, 12), {-1, 11}}) {
        Config().Set(0x1277000C, configured);
        detect();
        EXPECT_EQ(Suggestion(), suggestion);
    }
    // With the white list left out of the decision, the same detection ends with 4.
    g_cSCMGSystemConfig.cdfDetectionChecksWhitelist = false;
    detect();
    EXPECT_EQ(Suggestion(), 4);
}

TEST_F(ActionDecisionTest, RescanOfAListedDetectionKeepsTheProcessChain) {
    g_cSCMGSystemConfig.detectionLogEnrichmentLevel = 1;
    SystemInfo().On(0x23201005, [](void*, void* out) {
        SiProcessChainReply::FromOut(out).chain.emplace_back().processId = 42;
        return OXEL_SUCCESS;
    });
    Record().nSubjectProcessId = 42;
    Suggest({0});

    // The second call without a NewScan between is the rescan. The count of 1 shows that it does
    // not query the chain again, and the checks after it that the first answer is still in the
    // record.
    Detect();
    Detect();
    EXPECT_EQ(SystemInfo().Count(0x23201005), 1U);
    ASSERT_NE(Record().processChain, nullptr);
    EXPECT_EQ(Record().processChain->at(0).processId, 42U);
}

TEST_F(ActionDecisionTest, CensusDropsDetectionsOutsideThePatternsThresholds) {
    // The thresholds below are a prevalence of up to 10 and a maturity from 5 to 8, limits
    // included: 10 with 5 and 10 with 8 stand, while 11, 4 and 9 are dropped. Rating -2 and file
    // type 8 leave the matter undecided whatever the figures, and then the DropWhenUndecided flag
    // alone settles it.
    const struct {
        std::int32_t rating;
        std::uint32_t prevalence, maturity;
        std::uint16_t fileType;
        bool dropWhenUndecided, stands;
    } cases[] = {
        {-1, 10, 5, 7, true, true},  {1, 10, 8, 7, true, true},   {-1, 11, 5, 7, false, false},
        {-1, 0, 4, 7, false, false}, {-1, 0, 9, 7, false, false}, {-2, 99, 0, 7, false, true},
        {-2, 0, 5, 7, true, false},  {-1, 99, 0, 8, false, true}, {-1, 0, 5, 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan();
        AnswerCensus(c.rating, c.prevalence, c.maturity);
        Block().fileType = c.fileType;
        Block().m_koCensusThreshold.m_bNeedCensusThresholdProp = true;
        Block().m_koCensusThreshold.flags.Set(KoraCensusFlag::DropWhenUndecided, c.dropWhenUndecided);
        Block().m_koCensusThresholdProp = {10, 5, 8};
        Detect();
        EXPECT_EQ(Record().flag.Has(RecordFlag::Detected), c.stands);
        // A dropped detection is reported, and one that stands is not.
        EXPECT_EQ(m_reports.empty(), c.stands);
    }
}

TEST_F(ActionDecisionTest, GenericExecutableIsJudgedByItsCensus) {
    // Ratings 1, 2 and 3 settle the outcome without the figures. For -1, a prevalence of 9 stays
    // below the limit of 10 and clears the generic scan flag, while 10 sets it. An age window of 5
    // to 8 excludes its ends, unlike the thresholds in the test above: maturity 6 lies inside, 5
    // and 8 do not. A window of 0 to 0 sets no limit, so 50 passes.
    const struct {
        std::int32_t rating;
        std::uint32_t prevalence, maturity, lowerAge, upperAge;
        std::int32_t suggestion;
        bool genericScan, systemClean;
    } cases[] = {
        {1, 0, 0, 0, 0, 11, false, false}, {2, 0, 0, 0, 0, 12, false, true},  {-1, 9, 50, 0, 0, 12, false, true},
        {-1, 10, 0, 0, 0, 12, true, true}, {-1, 9, 6, 5, 8, 12, false, true}, {-1, 9, 5, 5, 8, 12, true, true},
        {-1, 9, 8, 5, 8, 12, true, true},  {3, 0, 0, 0, 0, 12, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        AnswerCensus(c.rating, c.prevalence, c.maturity);
        Engine().On<KoraCensusThresholdRequest>(0x20F00405, [&c](KoraCensusThresholdRequest& request) {
            *request.threshold = {16, 10, c.lowerAge, c.upperAge};
            return OXEL_SUCCESS;
        });
        DetectGenericExecutable();
        EXPECT_THAT(m_requests, ElementsAre(Field(&SeenRequest::options, 5U)));
        EXPECT_EQ(Suggestion(), c.suggestion);
        EXPECT_EQ(Record().flag.Has(RecordFlag::GenericScan), c.genericScan);
        EXPECT_EQ(Record().resource.flags.Has(ResourceFlag::SystemClean), c.systemClean);
    }
}

TEST_F(ActionDecisionTest, GenericExecutableWithoutACensus) {
    // No census reply is scripted, and the suggestion is the 12 that most rated cases get too.
    DetectGenericExecutable();
    EXPECT_EQ(Suggestion(), 12);

    // Each step builds on the ones before: the listing stays in force below, and the decision set
    // next prevails over it.
    ListFileUnder(3);
    DetectGenericExecutable();
    EXPECT_EQ(Suggestion(), 11);

    m_decision = 10;
    DetectGenericExecutable();
    EXPECT_EQ(Suggestion(), 10);

    // Without the census query the request offers options 7 instead of the 5 seen for generic
    // executables above.
    g_cSCMGSystemConfig.censusQueryEnabled = false;
    DetectGenericExecutable();
    EXPECT_THAT(m_requests, ElementsAre(Field(&SeenRequest::options, 7U)));
    EXPECT_TRUE(Record().flag.Has(RecordFlag::GenericScan));
}

}  // namespace
}  // namespace oxel::test
