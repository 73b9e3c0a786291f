// The callbacks for the scanned file itself: clean, failed and detected files, and what follows the engine's action.
#include "CallbackFixture.h"
#include "callbacks/archive/ArchiveLayerTable.h"
#include "callbacks/report/ResourceReport.h"
#include "platform/FixedText.h"
#include "platform/abi/services/ScanFlows.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

class FileCallbackTest : public CallbackFixture {
protected:
    auto& RecordVerdicts() {
        return Script(ID_INTERFACE_REALTIME_FLOW).Record<RealtimeScanResult>(24124, [](RealtimeScanResult& in) {
            return std::pair(WString(in.path), ToUnderlying(in.result));
        });
    }

    static bool Exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    static void Create(const WString& path) {
        ASSERT_TRUE(CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    }
};

TEST_F(FileCallbackTest, UnknownCallsDoNothing) {
    EXPECT_EQ(Call(3, 1), 0);
    EXPECT_EQ(Call(4, 1), -1);
    Data().processFileCallback = nullptr;
    EXPECT_EQ(Detect(), 0);

    EXPECT_EQ(ScanFlags(), 0U);
    EXPECT_THAT(m_requests, IsEmpty());
}

TEST_F(FileCallbackTest, ExceptionFailsTheScanInsteadOfReachingTheEngine) {
    ActionManager().On(39099, [](void*, void*) -> Status { throw std::bad_alloc(); });
    EXPECT_EQ(Detect(), -98);
    EXPECT_EQ(Record().resource.pwszLocation, SCANNED_FILE);
}

TEST_F(FileCallbackTest, CallThatIsCutShortLeavesNoneOfTheEnginesTextsInTheRecord) {
    Engine().On(0x20F00401, [](void*, void*) -> Status { throw std::bad_alloc(); });
    EXPECT_EQ(Detect(), -98);
    EXPECT_EQ(Record().resource.pwszLocation, nullptr);

    EXPECT_EQ(EngineProcessFileCallBack(77, &Block(), KoraCallbackId::Scan, nullptr), -89);
}

TEST_F(FileCallbackTest, RecordNamesTheDetectedObjectAmongTheCleanOnesOfAScan) {
    EnterMember(Own(TEXT("clean before.dll")), 0);
    Call(1, 0);
    ReturnToFile();
    Detect();
    EnterMember(Own(TEXT("clean after.dll")), 0);
    Call(1, 0);

    EXPECT_EQ(Record().resource.pwszLocation, SCANNED_FILE);
}

TEST_F(FileCallbackTest, PreExtractAsksForACloudRescanUnlessThisIsOne) {
    EXPECT_EQ(EnginePreExtractArchCallBack(77, nullptr, nullptr, &Data()), 0);
    EXPECT_EQ(ScanFlags(), 0U);

    g_cSCMGSystemConfig.skyqFeatureEnabled = true;
    for (const auto& [before, after, answer] : {std::tuple(0x0U, 0x46U, -1), {0x1, 0x7, 0}, {0x80000, 0x80006, 0}}) {
        Data().flags = Flags<CallbackFlag>::FromBits(before);
        EXPECT_EQ(EnginePreExtractArchCallBack(77, nullptr, nullptr, &Data()), answer);
        EXPECT_EQ(ScanFlags(), after);
    }
}

TEST_F(FileCallbackTest, CleanFileIsReportedOnceWithItsHash) {
    Block().fileType = 7;
    EXPECT_EQ(Call(1, 0, 9), 0);
    EXPECT_EQ(m_engineAction, 9);
    EXPECT_EQ(Record().resource.pwszLocation, SCANNED_FILE);
    Call(1, 0);

    ASSERT_EQ(m_reports.size(), 1U);
    ASSERT_EQ(m_reports[0].GetSizeOf(0x10028), 1U);
    const OXEL_DataHandleWrapper report = m_reports[0].DataOrNull(0x10028);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(report.WStringOrEmpty(4), SCANNED_FILE);
    EXPECT_EQ(report.Int32Or(7), 1);
    ASSERT_TRUE(Succeeded(report.GetBinaryAt(8, bytes)));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(20, 1));
    ASSERT_TRUE(Succeeded(report.GetBinaryAt(9, bytes)));
    EXPECT_THAT(bytes, ElementsAre(7, 0));
    EXPECT_EQ(report.Int32Or(12, -1), 0);
    EXPECT_EQ(ScanFlags(), 0U);
}

TEST_F(FileCallbackTest, ScanFlagsDecideOnReportsAndHashes) {
    const struct {
        std::uint32_t requestFlags, scanFlags;
        bool firstScan;
        std::int32_t status;
        bool reported, hashed;
    } cases[] = {
        {0x400000, 0, true, 0, true, false}, {0x400000, 0, true, -94, true, true}, {0, 0x1, true, 0, false, false},
        {0, 0, false, 0, false, false},      {0x100000, 0, false, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan();
        Control().uiScanFlags = Flags<ScanFlag>::FromBits(c.requestFlags);
        Data().flags = Flags<CallbackFlag>::FromBits(c.scanFlags);
        Data().isFirstScan = c.firstScan;
        Call(1, c.status);
        EXPECT_EQ(!m_reports.empty(), c.reported);
        EXPECT_EQ(Record().resource.hasSha1, c.hashed);
    }
}

TEST_F(FileCallbackTest, ReportsThatFailedToGoAreSentByTheNextCallback) {
    Script(ID_INTERFACE_REPORT).Answer(14097, OXEL_ERR_FAIL);
    Call(1, 0);
    Script(ID_INTERFACE_REPORT).Answer(14097, OXEL_SUCCESS);
    Call(1, 0);
    Call(1, 0);
    EXPECT_EQ(Script(ID_INTERFACE_REPORT).Count(14097), 2U);
}

TEST_F(FileCallbackTest, ReportThatClaimsMoreSignersThanFitIsReadToTheTenth) {
    OXEL_DataHandleWrapper report(0x10028);
    report.PutUInt32(17, 12);
    for (const WCHAR name : WStringView(TEXT("abcdefghijkl"))) {
        OXEL_DataHandleWrapper signer(0x1A0006);
        signer.PutWString(133789, WString(1, name));
        signer.PutInt32(0x1A0007, 1);
        report.PutData(signer);
    }
    report.PutUInt32(18, 77);

    ResourceBlock block;
    ResourceReport::GetFromMessage(report, block);
    EXPECT_EQ(FieldText(block.signers[0].name), TEXT("a"));
    EXPECT_EQ(FieldText(block.signers[9].name), TEXT("j"));
    EXPECT_EQ(block.nObjectProcessId, 77U);
}

TEST_F(FileCallbackTest, ProtectedAttachmentShowsInTheReport) {
    ArchiveLayerTable layers{.passwordProtected = true};
    Data().layerTable = &layers;
    EXPECT_EQ(Call(1, 0), 0);
    EXPECT_EQ(m_reports.at(0).DataOrNull(0x10028).Int32Or(11), -92);
}

TEST_F(FileCallbackTest, ZipCrcErrorCountsAsClean) {
    EXPECT_EQ(Call(1, -70), 0);
    EXPECT_EQ(m_engineAction, -1);
    EXPECT_EQ(Record().resource.engineStatus, 0);
}

TEST_F(FileCallbackTest, CleanAccessIsReportedOnlyToAListener) {
    for (const bool wanted : {false, true}) {
        Script(ID_INTERFACE_EVENT_PROCESSOR).On<std::uint32_t, bool>(24104, [wanted](std::uint32_t& id, bool& answer) {
            answer = wanted && id == 0x30026005;
            return OXEL_SUCCESS;
        });
        NewScan(RequestKind::Realtime);
        Data().isFirstScan = false;
        Call(1, 0);
        ASSERT_EQ(m_reports.size(), wanted ? 1U : 0U);
    }
    EXPECT_EQ(m_reports[0].DataOrNull(0x1013B).WStringOrEmpty(2), TEXT("C:\\data\\file.bin"));
}

TEST_F(FileCallbackTest, ScanErrorsFillTheResultByTheirKind) {
    const struct {
        std::int32_t code;
        std::uint32_t flags, threat;
        ResultWords result;
    } cases[] = {
        {-87, 0x20, 602, {0, 0, 16, 0xE00F000A, 15}},
        {-66, 0x40, 0, {}},
        {-92, 0, 0, {}},
        {-88, 0x20, 602, {16, 0xA00F0001, 0, 0x20FF0000, 15}},
        {-5, 0x20, 602, {16, 0xE0FF0001, 0, 0x20FF0000, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        NewScan();
        EXPECT_EQ(Call(1, c.code), c.code);
        EXPECT_EQ(ScanFlags(), c.flags);
        EXPECT_EQ(ThreatCode(), c.threat);
        EXPECT_EQ(WordsOf(Record().result), c.result);
    }
}

TEST_F(FileCallbackTest, DetectionFillsARecordThatOutlivesTheCall) {
    NewScan(RequestKind::Realtime);
    auto& verdicts = RecordVerdicts();
    m_typeName = TEXT("Trojan");
    m_minorTypes = {TEXT("Dropper"), TEXT("SystemClean")};
    Block().versions = {1, 2, 3, 4, {5}};
    Access().type = RawEventType::File;
    Access().resourceTag = 18;
    Access().eventId = 99;
    Access().flags = RawEventFlag::RemoteAccess;
    SetFieldText(Data().correlationId, "correlation");

    EXPECT_EQ(Detect(WString(70, TEXT('N'))), 0);

    const DetectionRecord& record = Record();
    EXPECT_EQ(record.threat.wszName, WString(64, TEXT('N')));
    EXPECT_EQ(ThreatCode(), 103U);
    EXPECT_EQ(record.flag.Bits(), 0x82U);
    EXPECT_EQ(record.resource.flags.Bits(), 0x4U);
    EXPECT_EQ(record.resource.pwszLocation, SCANNED_FILE);
    EXPECT_EQ(record.resource.request, &Task());
    EXPECT_EQ(record.resource.fileSize, 4321U);
    EXPECT_EQ(record.resource.nObjectProcessId, 18U);
    EXPECT_EQ(record.raw_result.detection_info.nBuildNo, 4U);
    EXPECT_EQ(record.raw_result.detection_info.nRevision, 3U);
    EXPECT_EQ(record.eventId, 99U);
    EXPECT_TRUE(record.remoteAccess);
    EXPECT_STREQ(record.correlationId, "correlation");
    EXPECT_EQ(Message().WStringOrEmpty(134086), TEXT("Dropper;SystemClean;"));

    EXPECT_EQ(ScanFlags(), 0x4020U);
    EXPECT_EQ(m_engineAction, 0);
    EXPECT_EQ(Item().status, Status{0xE0180018});
    EXPECT_THAT(verdicts.All(), ElementsAre(Pair(TEXT("C:\\data\\file.bin"), 0xE0180018)));
}

TEST_F(FileCallbackTest, EngineCleansUnlessTheFileCanBeRestored) {
    const struct {
        std::int32_t decision;
        std::uint32_t before, after;
        std::int32_t action;
    } cases[] = {{3, 0, 0x4000, 3}, {3, 0x80, 0x40A0, 0}, {4, 0x80, 0x4020, 0}};
    for (const auto& c : cases) {
        NewScan();
        m_decision = c.decision;
        Data().flags = Flags<CallbackFlag>::FromBits(c.before);
        Detect();
        EXPECT_EQ(ScanFlags(), c.after);
        EXPECT_EQ(m_engineAction, c.action);
    }
}

TEST_F(FileCallbackTest, ManualDetectionIsCountedOnce) {
    Detect();
    Data().flags = CallbackFlag::GenericCleanRescan;
    Detect();
    Data().flags = CallbackFlag::AlreadyCounted;
    Detect();
    EXPECT_EQ(CountedDetections(), 1U);
    Detect();
    EXPECT_EQ(CountedDetections(), 2U);

    for (const char* uncounted : {"", "00000002-0006-0000-0000-000000000001"}) {
        SetFieldText(Task().trackingId, uncounted);
        Detect();
    }
    EXPECT_EQ(CountedDetections(), 2U);
}

TEST_F(FileCallbackTest, AggressiveDetectionIsMarkedByItsTask) {
    for (const auto& [trackingId, flags] :
         {std::pair("other", 0xDAU), {"00000002-0007-0000-0000-000000000001", 0xEA}}) {
        NewScan();
        SetFieldText(Task().trackingId, trackingId);
        Record().flag = RecordFlag::AggressiveScanAllowed;
        Block().foundByAggressiveScan = 1;
        Detect();
        EXPECT_EQ(Record().flag.Bits(), flags);
    }
}

TEST_F(FileCallbackTest, ScanWithoutActionAnswersInItsRequest) {
    Control().uiScanFlags = ScanFlag::AssignNoAction;
    Virus().moltLevel = 2;
    m_minorTypes = {TEXT("Macro")};

    EXPECT_EQ(Detect(), -1);
    EXPECT_EQ(Task().message.WStringOrEmpty(134075), TEXT("Test.Marker"));
    EXPECT_EQ(Task().message.WStringOrEmpty(134085), TEXT("MOLTLEVEL2"));
    EXPECT_EQ(Task().message.WStringOrEmpty(134086), TEXT("Macro;"));
    EXPECT_EQ(Task().message.Int32Or(134087), 12);
    EXPECT_FALSE(Data().flags.Has(CallbackFlag::ActionDecided));
}

TEST_F(FileCallbackTest, RestoreBackupIsOnlyJudged) {
    for (const auto& [listedUnder, flags] : {std::pair(0U, 0x100U), {1, 0x120}}) {
        NewScan();
        ListFileUnder(listedUnder);
        Data().flags = CallbackFlag::RestoreBackupFile;
        Detect();
        EXPECT_EQ(ScanFlags(), flags);
        EXPECT_THAT(m_requests, IsEmpty());
        EXPECT_EQ(Record().resource.pwszLocation, nullptr);
    }
}

TEST_F(FileCallbackTest, SuccessfulCleanIsAnnouncedAndRescanned) {
    auto& verdicts = RecordVerdicts();
    auto& events = Script(ID_INTERFACE_EVENT_PROCESSOR).Record<PlatformEvent>(24103, [](PlatformEvent& event) {
        return std::pair(event.eventId, WString(OXEL_DataHandleWrapper(event.message).WStringOrEmpty(0x20259)));
    });
    NewScan(RequestKind::Realtime);
    m_decision = 3;
    Detect();

    EXPECT_EQ(Call(2, 0, 3), 0);
    EXPECT_EQ(ScanFlags(), 0x14028U);
    EXPECT_EQ(WordsOf(Record().result), (ResultWords{0, 0, 3, 0x20FF0000, 3}));
    EXPECT_EQ(Item().status, Status{0x200F0001});
    EXPECT_EQ(verdicts.All().back().second, 0x200F0001U);
    EXPECT_THAT(events.All(), ElementsAre(Pair(0x30027200U, SCANNED_FILE)));
    EXPECT_EQ(m_reports.size(), 1U);

    g_cSCMGSystemConfig.asyncScanActionEnabled = true;
    Detect();
    Call(2, 0, 3);
    EXPECT_EQ(Item().status, Status{0xE0180018});
}

TEST_F(FileCallbackTest, CleanWithoutAnEventProcessorLosesOnlyTheEvent) {
    Organizer()->Remove(ID_INTERFACE_EVENT_PROCESSOR);
    m_decision = 3;
    Detect();
    Call(2, 0, 3);
    EXPECT_EQ(ScanFlags(), 0x14028U);
}

TEST_F(FileCallbackTest, FailedCleanFallsBackByItsError) {
    const struct {
        std::int32_t code;
        bool systemClean;
        std::uint32_t flags;
        ResultWords result;
    } cases[] = {
        {-97, false, 0x4020, {0, 0, 3, 0xE00F000B, 15}},
        {-97, true, 0x4030, {0, 0, 3, 0x20180020, 4}},
        {-96, true, 0x4020, {0, 0, 3, 0xE00F0008, 4}},
        {-81, false, 0x4020, {16, 0xE00F0022, 4, 0xE018001A, 4}},
        {-80, false, 0x4020, {3, 0xE00F0023, 4, 0xE018001A, 4}},
    };
    m_decision = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NewScan();
        m_minorTypes = {c.systemClean ? TEXT("SystemClean") : TEXT("systemclean")};
        Virus().flags = KoraVirusFlag::Cleanable;
        Block().lastOpenError = 32;
        Detect();
        EXPECT_EQ(Call(2, c.code, 3), c.code);
        EXPECT_EQ(ScanFlags(), c.flags);
        EXPECT_EQ(WordsOf(Record().result), c.result);
        EXPECT_EQ(Data().lastOpenError, 32U);
    }
}

TEST_F(FileCallbackTest, OnlyTheFirstBackupThatExistsIsKept) {
    m_decision = 3;
    Create(Own(TEXT("first.bak")));
    Create(Own(TEXT("second.bak")));

    for (const WString& backup :
         {Own(TEXT("gone.bak")), Own(TEXT("first.bak")), Own(TEXT("first.bak")), Own(TEXT("second.bak"))}) {
        Detect();
        SetFieldText(Block().backupPath, backup);
        Call(2, 0, 3);
    }
    EXPECT_EQ(ViewOrEmpty(Record().pwszBackupPath), Own(TEXT("first.bak")));
    EXPECT_TRUE(Exists(Own(TEXT("first.bak"))));
    EXPECT_FALSE(Exists(Own(TEXT("second.bak"))));
}

}  // namespace
}  // namespace oxel::test
