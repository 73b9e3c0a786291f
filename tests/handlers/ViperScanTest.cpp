// The census scan of running processes, and with it what both census scans do with a file.
#include "handlers/census/CobraScanHandler.h"
#include "handlers/census/ViperScanHandler.h"
#include "scanmanager/ScanManager.h"
#include "support/PathListMessage.h"
#include "support/handlers/CensusFixture.h"

namespace oxel::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

// Tests list processes, give census figures for their lower-case paths in m_census, and scan. The
// module is not started here, so that a test can first set its configuration and scripted answers.
class ViperScan : public CensusFixture {
protected:
    static constexpr const WCHAR* EVIL = TEXT("c:\\evil.exe");

    // A rating of 2 leads to an action however common the file is, so EVIL is acted on in spite of
    // its prevalence of 1000.
    ViperScan() { m_census[EVIL] = {.rating = 2, .prevalence = 1000}; }

    // Simultaneous scans are told apart by `id`, and an empty one gives a scan without a progress
    // record.
    static ScanTask Task(std::string_view id = TRACKING_ID) { return ScanTask::Manual(ScanType::Viper, id); }
};

TEST_F(ViperScan, RareProcessIsFedBackAndThenActedOn) {
    // Listed in mixed case, but the census and the action use the lower-case path. The feedback
    // keeps the spelling of the list.
    ListProcess(TEXT("C:\\B\\\u0161\u00E9.exe"));
    m_census[TEXT("c:\\b\\\u0161\u00E9.exe")] = {.rating = -1, .prevalence = 4};
    auto& requests = ActionManager().Record<KoraActionRequest>(39099, [](auto& in) { return in.records->result; });
    StartModule();

    EXPECT_EQ(Scan(Task()), Status{0x20FF0000});
    EXPECT_FALSE(Enumeration().Requests().At(0)["FlagEnumModule"].asBool());
    // The order matters: the query for what is already known about the file (39107) comes before
    // everything else, and the action request (39099) before the action itself.
    EXPECT_THAT(ActionManager().Commands(), ElementsAre(39107, 39100, 39099, 39101));

    const SeenFeedback feedback = m_feedback.At(0);
    EXPECT_EQ(feedback.schema, 19u);
    EXPECT_EQ(feedback.name, "VIPER_001");
    EXPECT_EQ(feedback.file, TEXT("C:\\B\\\u0161\u00E9.exe"));
    // The lengths are nested: 0x3F covers all that follows it, 0x2E the file's part and 0x0B the
    // path. One more character in the path would raise all three. The literal needs its s suffix
    // because the blob ends in a zero byte, which a plain C string would lose.
    EXPECT_EQ(feedback.bytes,
              "\x0A\x3F"
              "\x0A\x2E"                          // The file:
              "\x0A\x0B"                          // its path in low bytes, which are no UTF-8,
              "C:\\B\\\x61\xE9.exe"               //
              "\x10\xAC\x02"                      // the low half of its size,
              "\x1A\x14ssssssssssssssssssss"      // its SHA-1,
              "\x20\x04\x28\xFF\xFF\xFF\xFF\x0F"  // its prevalence, and no answer about its signer.
              "\x12\x02\x08\x05"                  // The threshold.
              "\x1A\x09\x08\x06\x10\x06\x18\xF9\x34\x20\x00"s);

    using Words = std::array<std::uint32_t, 8>;
    // Comparing raw words pins the layout of the result as well as its values. bit_cast compiles
    // only if the record is trivially copyable and exactly 32 bytes long.
    EXPECT_THAT(std::bit_cast<Words>(requests.At(0)), ElementsAre(0, 1, 0, 0x20FF0000, 0, 0x20FF0000, 0, 0));
    const SeenAction action = ActionManager().Actions().At(0);
    EXPECT_EQ(action.path, TEXT("c:\\b\\\u0161\u00E9.exe"));
    EXPECT_EQ(action.name, TEXT("HEU_VIPER"));
    EXPECT_EQ(action.action, ActionCode::Delete);
    EXPECT_EQ(ToUnderlying(action.record.threat.type), 105u);
    EXPECT_EQ(action.record.resource.flags.Bits(), 4u);
    EXPECT_EQ(LastProgress().addedCount, 1u);
}

TEST_F(ViperScan, RatingAndPrevalenceDecideAndAVerdictLastsForOneScan) {
    // Rating -1 leaves the decision to prevalence, which must lie below the threshold: with 7
    // configured, 6 is acted on and 7 is not. Rating 1 is left alone even at prevalence 0, and 2
    // is acted on even at 1000. Rating 0 and a failed query give no verdict to keep, so the second
    // listing asks again: two queries instead of one.
    const struct {
        WString path;
        Figures figures;
        std::size_t queries;
    } cases[] = {{TEXT("c:\\rare"), {-1, 6}, 1},   {TEXT("c:\\common"), {-1, 7}, 1},
                 {TEXT("c:\\normal"), {1, 0}, 1},  {TEXT("c:\\malicious"), {2, 1000}, 1},
                 {TEXT("c:\\unrated"), {0, 0}, 2}, {TEXT("c:\\failed"), {2, 0, OXEL_ERR_FAIL}, 2}};
    for (const auto& file : cases) {
        m_census[file.path] = file.figures;
        ListProcess(file.path);
        // The same file again under its long-path prefix and with a capital drive letter: c:\rare
        // becomes \\?\C:\rare. Both spellings must lead to one verdict and one action.
        ListProcess(TEXT("\\\\?\\C") + file.path.substr(1));
    }
    // The threshold counts for this scan too, although the setting is named after the other one.
    Config().Set(OXEL_CFG_SCMGR_COBRA_THRESHOLD_PREVALENCE, 7u);
    StartModule();

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_THAT(ActedOn(), ElementsAre(TEXT("c:\\rare"), TEXT("c:\\malicious")));
    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    for (const auto& file : cases) {
        // Twice the queries after two scans: a verdict is reused within its scan, but the next
        // scan asks afresh.
        EXPECT_EQ(m_queries.CountIf([&](const WString& path) { return path == file.path; }), 2 * file.queries);
    }
}

TEST_F(ViperScan, ModulesAreScannedUnderTheirPlainPaths) {
    for (const WCHAR* module : {TEXT("\"C:\\a.dll\""), TEXT(""), TEXT("\\??\\C:\\b.dll"),
                                TEXT("\\\\?\\UNC\\host\\c.dll"), TEXT("C:\\A.DLL")}) {
        ListProcess(TEXT("C:\\host.exe"), "module", module);
    }
    Config().Set(OXEL_CFG_SCMGR_VIPER_SCAN_DLL, true);
    StartModule();

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_TRUE(Enumeration().Requests().At(0)["FlagEnumModule"].asBool());
    // The host process's own image is not queried: where a module is listed, its path is what gets
    // scanned.
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\a.dll"), TEXT("c:\\b.dll"), TEXT("\\\\host\\c.dll")));
}

TEST_F(ViperScan, ExcludedAndKnownFilesGetNoCensusAndOnlyTheKnownOnesCount) {
    for (const WCHAR* image : {TEXT("C:\\mine\\a"), TEXT("C:\\b.scr"), TEXT("C:\\Cleaned"), TEXT("C:\\listed"),
                               TEXT("C:\\unanswered"), TEXT("C:\\cached"), TEXT("C:\\other")}) {
        ListProcess(image);
    }
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({TEXT("C:\\mine")}));
    Config().Set(OXEL_CFG_SCMGR_SNAKE_EXCLUDE_EXT, WString(TEXT("scr")));
    // A failed query holds the census back just as the answer 1 does, even though the reply here
    // carries 2. With a successful 2 the file goes on to the census, as c:\other does.
    ActionManager().On<ActionInfoQuery, ActionInfoReply>(39107, [](auto& in, auto& out) {
        EXPECT_EQ(ToUnderlying(in.kind), 4u);
        out.answer = WStringView(in.path) == TEXT("c:\\listed") ? 1 : 2;
        return WStringView(in.path) == TEXT("c:\\unanswered") ? OXEL_ERR_FAIL : OXEL_SUCCESS;
    });
    Script(ID_INTERFACE_COMMON_SCAN_CACHE).On(0x23500001, [](void* in, void*) {
        return WStringView(static_cast<const WCHAR*>(in)) == TEXT("c:\\cached") ? OXEL_COMMON_CACHE_HIT : OXEL_SUCCESS;
    });
    StartModule();
    // The cache is reached through the scan manager, so it is filled after the module has started
    // and before the scan.
    g_pScanManager->KoraCleanedCache().Insert(TEXT("c:\\cleaned"));

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\other")));
    // Seven files less the two excluded by folder and extension leave five. The four known ones
    // are counted even though no census was asked for them.
    EXPECT_EQ(Log().Count("uiScanState=0xb005601"), 5u);
}

TEST_F(ViperScan, FeedbackNamesTheSignerAndTheInstalledPattern) {
    const WString engineFolder = InstalledFolder() + TEXT("module\\10000\\");
    // Three decoys and one pattern: a folder that begins with a dot, a loose file beside the
    // version folders, and a file of another name next to the pattern.
    for (const WCHAR* file :
         {TEXT(".old\\a\\skyq$oth.1"), TEXT("0.txt"), TEXT("1.2\\3\\A"), TEXT("1.2\\3\\SKYQ$OTH.123")}) {
        MakeFile(engineFolder + file);
    }
    Engine().On<KoraPatternInfoRequest, std::uint32_t>(0x20F00404, [&](auto& in, auto& version) {
        // engineFolder already ends in a backslash and the search adds another, so the expected
        // path holds two in a row.
        EXPECT_EQ(in.patternPath, engineFolder + TEXT("\\1.2\\3\\SKYQ$OTH.123"));
        version = 123;
        return OXEL_SUCCESS;
    });
    auto& contexts = Engine().Record<KoraContextOptions>(0x20F00001, [](auto& in) { return in.request->header; });
    ListProcess(EVIL);
    StartModule();

    SignEverything(WString(300, TEXT('n')));
    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    // The name's length 300 is 2 * 128 + 44. It is written low seven bits first, with the high bit
    // set while more follows: 0xAC, 0x02. The threshold's field comes right after the name.
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x28\x01\x32\xAC\x02" + std::string(300, 'n') + "\x12\x02"));
    // The blob ends with the pattern version the engine answered: 123 is 0x7B.
    EXPECT_THAT(m_feedback.At(0).bytes, EndsWith("\x20\x7B"));
    EXPECT_STREQ(contexts.At(0).ContextId, "00000000-0000-0000-0000-000000000001");

    SignEverything({});
    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    // Without a signer the name's field is left out altogether, so the threshold follows the 0 at
    // once.
    EXPECT_THAT(m_feedback.At(1).bytes, HasSubstr("\x28\x00\x12\x02"s));
}

TEST_F(ViperScan, SignerThatNeedsMoreRoomThanANameHasIsNotAskedForAgain) {
    ListProcess(EVIL);
    SystemInfo().On<SiSignerRequest, SiSignerReply>(0x23200008, [](auto&, auto& out) {
        // 0x8001 is 32769. A reply of "too small" would normally invite a second call with that
        // much room; the count of 1 below shows that none is made, and the feedback still goes
        // out.
        out.capacity = 0x8001;
        return OXEL_SI_TOO_SMALL_BUFFER;
    });
    StartModule();

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_EQ(SystemInfo().Count(0x23200008), 1u);
    EXPECT_TRUE(Log().Contains("QuerySigner(): the signer needs more room than a name has. 0x8001", 5));
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x28\xFF\xFF\xFF\xFF\x0F"s));  // No answer about its signer.
}

TEST_F(ViperScan, OnlyAFailedActionRequestHoldsTheActionBack) {
    ListProcess(EVIL);
    ActionManager().Answer(39100, OXEL_ERR_FAIL);
    // Neither a failed 39100 nor an engine that gives no context may keep the file from being
    // acted on.
    Engine().Answer(0x20F00001, OXEL_ERR_FAIL);
    StartModule();
    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_THAT(ActedOn(), ElementsAre(EVIL));

    ActionManager().Answer(39099, OXEL_ERR_FAIL);
    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    // The list still holds the action of the first scan and has gained none from the second, whose
    // action request failed.
    EXPECT_THAT(ActedOn(), ElementsAre(EVIL));
    EXPECT_TRUE(Log().Contains("Cobra QUERY_ACTION_TYPE error: ", 5));
}

TEST_F(ViperScan, ScanWithoutAProgressRecordStillActs) {
    ListProcess(EVIL);
    StartModule();
    ScanTask task = Task("");
    ScanControl control(task.Bind());
    // The control is put together by hand and passed straight to StartScan, so the test has to
    // supply the run state as well.
    control.runState = std::make_shared<ScanRunState>();

    EXPECT_EQ(g_pScanManager->StartScan(control, task.Bind()), OXEL_SUCCESS);
    // The empty id was replaced by one of 36 characters, the length of a GUID in text form.
    EXPECT_EQ(ActionManager().Actions().At(0).trackingId.size(), 36u);
}

TEST_F(ViperScan, StopEndsTheQueriesAndIsReported) {
    ListProcess(TEXT("C:\\first"));
    ListProcess(EVIL);
    // The stop is asked for from inside the first census query, so the process listed after it
    // must not be queried any more.
    m_duringQuery = [](WStringView) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); };
    StartModule();

    EXPECT_EQ(Scan(Task()), Status{0x20180015});
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\first")));
}

TEST_F(ViperScan, SimultaneousScansKeepTheirOwnRequestsAndBlobs) {
    constexpr std::string_view OTHER_ID = "99999999-2222-3333-4444-555555555555";
    ListProcess(EVIL);
    Checkpoint held;
    m_duringQuery = [&](WStringView) {
        // A query is recorded before this hook runs, so the size is 1 just for the first scan's
        // query. The second scan's query finds 2 and passes, or both scans would be held.
        if (m_queries.Size() == 1) {
            held.Pass();
        }
    };
    StartModule();

    ScanTask task = Task();
    BackgroundScan first(task);
    ASSERT_TRUE(held.WaitForArrival());
    // This scan runs from start to end while the first is held in its query. Its action therefore
    // comes first in the record, and shared state would show as a wrong id or a differing blob.
    EXPECT_EQ(Scan(Task(OTHER_ID)), OXEL_SUCCESS);
    held.Open();
    EXPECT_EQ(first.Result(), OXEL_SUCCESS);

    EXPECT_EQ(ActionManager().Actions().At(0).trackingId, OTHER_ID);
    EXPECT_EQ(ActionManager().Actions().At(1).trackingId, TRACKING_ID);
    EXPECT_EQ(m_feedback.At(0).bytes, m_feedback.At(1).bytes);
}

TEST_F(ViperScan, RealtimeRequestsAndFailedEnumerationsAreErrors) {
    ListProcess(EVIL);
    // Enumeration is made to fail with a status of its own, so a realtime request that got that
    // far would be told apart from one refused at the door.
    Enumeration().On(CMD_ENUM_REQUEST, [](void*, void*) { return OXEL_ERR_READ_FAILED; });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::Realtime(ScanType::Viper)), Status{0xE0FF0002});
    EXPECT_EQ(Scan(ScanTask::Realtime(ScanType::Cobra)), Status{0xE0FF0002});
    // Checked before the manual scan below, which does enumerate.
    EXPECT_THAT(Enumeration().Commands(), IsEmpty());
    EXPECT_EQ(Scan(Task()), OXEL_ERR_READ_FAILED);
}

TEST_F(ViperScan, CensusHandlersRefuseAStartWithoutAScan) {
    CobraScanHandler cobra(Organizer());
    ViperScanHandler viper(Organizer());
    ParamStartScan withoutControl;
    // The casts give both elements one type; without them the braced list could not be deduced.
    for (ScanHandler* handler : {static_cast<ScanHandler*>(&cobra), static_cast<ScanHandler*>(&viper)}) {
        EXPECT_EQ(handler->CallFunc(74108, nullptr, nullptr), Status{0xE0FF0007});
        // A missing control gives 0xE0FF0002 through 74109, the status a realtime request gets,
        // but 0xE0FF0007 through 74108, the same as for no input at all.
        EXPECT_EQ(handler->CallFunc(74109, &withoutControl, nullptr), Status{0xE0FF0002});
        EXPECT_EQ(handler->CallFunc(74108, &withoutControl, nullptr), Status{0xE0FF0007});
    }
    EXPECT_TRUE(Log().Contains("CobraManualScan(): parameters are NULL.", 5));
    EXPECT_TRUE(Log().Contains("StartScan(): NULL parameter.", 5));
    EXPECT_TRUE(Log().Contains("NULL == pInput", 5));
    EXPECT_THAT(Enumeration().Commands(), IsEmpty());
}

}  // namespace
}  // namespace oxel::test
