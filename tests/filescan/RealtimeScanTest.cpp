// The scan of one real-time file: what the engine is asked, and what the requester is told.
#include "platform/abi/services/SystemInfo.h"
#include "standin/kit/Etw.h"
#include "standin/kit/Metrics.h"
#include "standin/windows/Drives.h"
#include "support/PathListMessage.h"
#include "support/ScanFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

constexpr standin::Requester REQUESTER{REQUESTER_THREAD_ID, REQUESTER_PROCESS_ID};

class RealtimeScan : public ScanFixture {
protected:
    const WString m_cleanFile = Own(TEXT("data\\clean.txt"));
    const WString m_markedFile = Own(TEXT("data\\marked.exe"));

    SeenScan LastScan() { return Engine().Scans().All().back(); }

    static ScanTask ByHandle(WStringView path) {
        ScanTask task = ScanTask::RealtimeFile(path);
        task.Item().file.options = FileScanOption::ScanByHandle;
        return task;
    }
};

TEST_F(RealtimeScan, CleanFileIsScannedInAContextOfItsOwnAndTraced) {
    standin::EnableTracing(true);
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_cleanFile);

    EXPECT_EQ(Scan(task), Status{0x20FF0000});

    EXPECT_EQ(task.Item().status, Status{});
    EXPECT_TRUE(LastScan().isFirstScan);
    EXPECT_EQ(Engine().OpenContextCount(), 0u);
    EXPECT_THAT(ActionManager().Commands(), testing::IsEmpty());
    const std::vector<standin::TraceEvent> events = standin::TracedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, TEXT("Log extRealtimeScanFlow RealtimeKoraScanFile"));
    EXPECT_EQ(events[0].eventId, 30000111u);
    EXPECT_NE(events[0].startCounter, 0);
}

TEST_F(RealtimeScan, DetectionBlocksTheAccessAndReachesTheActionManager) {
    Engine().Mark("marked", {.detection = TEXT("Test_Marker"), .fileType = 7});
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_markedFile);
    task.request.uiScanFlags = ScanFlags::FromBits(0x20008);
    task.task.trackingId[0] = 0;

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_EQ(task.Item().status, Status{0xE0180018});
    EXPECT_EQ(task.Item().flags.Bits(), 0x8u);
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    const SeenAction action = ActionManager().Actions().At(0);
    EXPECT_EQ(action.path, m_markedFile);
    EXPECT_EQ(action.name, THREAT_NAME);
    EXPECT_EQ(action.action, ActionCode::Delete);
    EXPECT_EQ(action.record.nSubjectProcessId, REQUESTER_PROCESS_ID);
    EXPECT_EQ(action.record.flag.Bits() & 0xA0009, 0x20008u);
    EXPECT_EQ(FieldText(action.record.correlationId).size(), 36u);
    EXPECT_EQ(action.trackingId.size(), 36u) << "A request without a tracking id is given one.";
}

TEST_F(RealtimeScan, EveryPathReachesTheEngineInItsLongForm) {
    StartModule();
    const std::pair<WString, WString> cases[] = {
        {Own(TEXT("a.txt")), TEXT("\\\\?\\") + Own(TEXT("a.txt"))},
        {TEXT("\\\\?\\") + Own(TEXT("a.txt")), TEXT("\\\\?\\") + Own(TEXT("a.txt"))},
        {TEXT("\\\\server\\share\\a.txt"), TEXT("\\\\?\\UNC\\server\\share\\a.txt")},
        {standin::DeviceNameOf('C') + TEXT("\\a.txt"), standin::VolumeGuidPathOf('C') + TEXT("\\a.txt")},
    };
    for (const auto& [given, scanned] : cases) {
        EXPECT_EQ(Scan(ScanTask::RealtimeFile(given)), OXEL_SUCCESS);
        EXPECT_EQ(LastScan().path, scanned);
    }
}

TEST_F(RealtimeScan, RequestsThatCannotBeScannedFail) {
    StartModule();
    EXPECT_EQ(Scan(ScanTask::RealtimeFile({})), Status{0xE0FF0007});

    ScanTask withoutAccess = ScanTask::RealtimeFile(m_cleanFile);
    withoutAccess.hasAccess = false;
    EXPECT_EQ(Scan(withoutAccess), Status{0xE0FF0007});

    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), Status{0xE0FF0010});
    EXPECT_EQ(Engine().Scans().Size(), 0u);
}

TEST_F(RealtimeScan, AccessDecidesHowAndAsWhomTheFileIsOpened) {
    Config().Set(OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE, 0x10u);
    StartModule();
    struct Case {
        const char* name;
        DeviceType device;
        AccessType access;
        DWORD attributes;
        std::uint32_t requestFlags;
        std::uint32_t lfaMode;
        std::uint32_t scanFlags;
    };
    constexpr DeviceType local = DeviceType::LocalDisk;
    for (const Case& each : {Case{"plain", local, AccessType::Open, 0, 0, 0x2, 0x2},
                             Case{"close", local, AccessType::Close, 0, 0, 0x2, 0x0},
                             Case{"encrypted", local, AccessType::Open, 0x4000, 0, 0x10, 0x6},
                             Case{"deferred", local, AccessType::Open, 0x4000, 0x10000, 0x40, 0x6},
                             Case{"plain open", local, AccessType::Open, 0, 0x50000, 0x1, 0x2},
                             Case{"remote drive", DeviceType::RemoteDrive, AccessType::Open, 0, 0x40000, 0x0, 0x6},
                             Case{"network", DeviceType::Network, AccessType::Open, 0, 0, 0x2, 0x6},
                             Case{"placeholder", local, AccessType::Open, 0x400000, 0, 0x82, 0x2}}) {
        SCOPED_TRACE(each.name);
        ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
        task.access.deviceType = each.device;
        task.access.accessType = each.access;
        task.access.fileAttributes = each.attributes;
        task.request.uiScanFlags = ScanFlags::FromBits(each.requestFlags);

        EXPECT_EQ(Scan(task), OXEL_SUCCESS);

        EXPECT_EQ(LastScan().request.lfaMode.Bits(), each.lfaMode);
        EXPECT_EQ(LastScan().request.flags.Bits(), each.scanFlags);
        EXPECT_EQ(LastScan().as, (each.scanFlags & 0x4) != 0 ? std::optional(REQUESTER) : std::nullopt);
        EXPECT_EQ(task.Item().flags.Has(ScanItemFlag::Encrypted), each.attributes == 0x4000);
    }
}

TEST_F(RealtimeScan, SettingsLimitTheScanAndReplaceASmallBuffer) {
    Config().Set(OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, 2u);
    Config().Set(OXEL_CFG_SCMGR_RT_FORCE_SCAN_SELFEXTRACT, true);
    Config().Set(OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE, true);
    Config().Set(OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE, 0x400000u);
    StartModule();
    std::vector<std::uint8_t> buffer(0x400000);

    for (const bool isLargeEnough : {true, false}) {
        ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
        task.access.pucIoBuffer = buffer.data();
        task.access.uiIoBufferSize = buffer.size() - (isLargeEnough ? 0 : 1);
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);

        const KoraScanFileRequest request = LastScan().request;
        EXPECT_EQ(request.buffer, isLargeEnough ? buffer.data() : nullptr);
        EXPECT_EQ(request.bufferSize, 0x400000u);
        EXPECT_EQ(request.maxScanSize, 2u << 20);
        EXPECT_EQ(request.flags.Bits(), 0x12u);
    }
}

TEST_F(RealtimeScan, EngineIsToldWhatKindOfAccessItScansFor) {
    StartModule();
    struct Case {
        AccessType access;
        DWORD desired;
        bool isWrite;
        int subtype;
    };
    for (const Case& each :
         {Case{AccessType::Open, GENERIC_READ, false, 1}, Case{AccessType::Open, FILE_EXECUTE, false, 3},
          Case{AccessType::Close, FILE_EXECUTE, false, 2}, Case{AccessType::Close, GENERIC_WRITE, true, 6},
          Case{AccessType::Create, GENERIC_READ, false, 0}}) {
        ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
        task.access.accessType = each.access;
        task.access.ulDesiredAccess = each.desired;
        task.access.isWrite = each.isWrite;
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
        EXPECT_EQ(LastScan().sourceQuery->source_subtype, each.subtype);
        EXPECT_EQ(LastScan().sourceQuery->defer_scan, 1u);
    }

    ScanTask deferredManual = ScanTask::RealtimeFile(m_cleanFile);
    deferredManual.request.uiScanFlags = ScanFlag::Deferred;
    deferredManual.task.message.PutInt32(0x190001, 1);
    EXPECT_EQ(Scan(deferredManual), OXEL_SUCCESS);
    EXPECT_EQ(LastScan().sourceQuery->source_subtype, 0);
    EXPECT_EQ(LastScan().sourceQuery->defer_scan, 2u);
}

TEST_F(RealtimeScan, WhiteParentCheckIsGivenTheAccessingProcess) {
    Config().Set(OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, true);
    Config().Set(OXEL_CFG_KORAX_SCAN_BIT_MASK, 1);
    Script(ID_INTERFACE_KIT_SYSINFO)
        .On<SiProcessRequest, SiProcessInfoReply>(CMD_SI_QUERY_PROCESS_INFO, [](auto& request, auto& reply) {
            EXPECT_EQ(request.fields.Bits(), 0x100003u);
            WStringView(TEXT("C:\\parent.exe")).copy(reply.imagePath, reply.capacity);
            std::fill_n(reply.commandLine, request.processId, TEXT('x'));
            reply.details->imageSha1[0] = 0xAB;
            return OXEL_SUCCESS;
        });
    std::optional<KoraxParentProcessInfo> parent;
    Engine().Mark("clean", {.beforeCallback = [&](const EngineSession&, KoraFileControlBlock& block) {
                      const KoraxParentProcessInfo* info = block.callbackData->parentProcess;
                      parent = info != nullptr ? std::optional(*info) : std::nullopt;
                  }});
    StartModule();
    const auto scanFor = [&](DWORD processId) {
        ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
        task.access.processId = processId;
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    };

    scanFor(258);
    ASSERT_TRUE(parent);
    EXPECT_STREQ(parent->imagePath, "C:\\parent.exe");
    EXPECT_EQ(FieldText(parent->commandLine).size(), 258u);
    EXPECT_EQ(parent->sha1[0], 0xAB);
    EXPECT_EQ(Engine().ContextOptions().At(0).scanFlags.Bits(), 0x200000u);

    scanFor(259);
    EXPECT_STREQ(parent.value().commandLine, "") << "A command line that needs 260 bytes stays empty.";

    scanFor(4);
    EXPECT_FALSE(parent);
}

TEST_F(RealtimeScan, FailedEngineCallIsNoSuccess) {
    Engine().Mark("clean", {.callFailure = Status{0xE0FF0001}});
    Engine().Mark("quiet", {.callFailure = Status{0xA0180001}});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), Status{0xE0FF0001});
    EXPECT_EQ(Scan(ByHandle(m_cleanFile)), Status{0xE0FF0001});
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("quiet.exe")))), Status{0xA0180001});
    EXPECT_EQ(Log().Count("FileScanHandler::KoraScanFile(): Fail to call extEngineKORA CallFunc()", 5), 2u);
}

TEST_F(RealtimeScan, UnscannableFileIsKeptOutOfTheRealtimeCache) {
    Engine().Mark("clean", {.error = KORA_ERR_ACCESS, .status = OXEL_SUCCESS});
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    task.report.cacheIdentity.id = 1;
    EXPECT_EQ(Scan(task), Status{0xE0FF000B});
}

TEST_F(RealtimeScan, HandleIsScannedAsTheRequesterUntilTheCleanLimit) {
    Config().Set(OXEL_CFG_SCMGR_RECURSIVE_CLEAN_LIMIT, std::uint16_t{2});
    Engine().Mark("marked", {.detection = TEXT("Stubborn"), .cleansNeeded = 99});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(Scan(ByHandle(m_markedFile)), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Count(0x20F00305), 3u);
    EXPECT_EQ(LastScan().as, REQUESTER);
    EXPECT_EQ(LastScan().request.flags.Bits(), 0x4u);
    EXPECT_FALSE(LastScan().isFirstScan);
    ASSERT_EQ(ActionManager().Actions().Size(), 3u);
    EXPECT_EQ(ActionManager().Actions().At(2).record.result.nPreviousActionResult, Status{0xE0FF0016});
    EXPECT_EQ(ActionManager().Actions().At(2).action, ActionCode::Delete);
}

TEST_F(RealtimeScan, EachScanIsCountedByWhereTheFileLiesAndHowItWent) {
    standin::EnableMetrics(true);
    Engine().Mark("skipped", {.status = Status{0xA00F0002}});
    Engine().Mark("broken", {.callFailure = OXEL_ERR_FAIL});
    StartModule();
    for (const WString& path : {Own(TEXT("clean")), Own(TEXT("skipped")), Own(TEXT("broken"))}) {
        std::ignore = Scan(ScanTask::RealtimeFile(path));
    }
    ScanTask remote = ScanTask::RealtimeFile(m_cleanFile);
    remote.access.deviceType = DeviceType::Network;
    EXPECT_EQ(Scan(remote), OXEL_SUCCESS);
    UnloadModule();

    auto metrics = standin::AccumulatedMetrics();
    EXPECT_EQ(metrics["RealtimeScanFileSuccess"].count, 2u);
    EXPECT_EQ(metrics["RealtimeScanFileOtherFail"].count, 1u);
    EXPECT_EQ(metrics["RealtimeScanRemoteFileSuccess"].count, 1u);
}

using FileEngineContextTest = RealtimeScan;

TEST_F(FileEngineContextTest, ArchiveHooksAreRegisteredOnlyOnRequest) {
    StartModule();
    ScanTask task = ScanTask::RealtimeFile(m_cleanFile);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    task.request.uiScanFlags = ScanFlags::FromBits(0x100000);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_THAT(Engine().Commands(),
                ElementsAre(0x20F00001, 0x20F00201, 0x20F00205, 0x20F00202, 0x20F00206, 0x20F00301, 0x20F00002,  //
                            0x20F00001, 0x20F00201, 0x20F00205, 0x20F00202, 0x20F00206, 0x20F00203, 0x20F00204,
                            0x20F00301, 0x20F00002));
}

TEST_F(FileEngineContextTest, OptionsCarryTheSnaregateAndOnlyInRealtimeTheCompressMode) {
    Config().Set(OXEL_CFG_SCMGR_RT_COMPRESS_SCAN_MODE, 1u);
    Config().Set(OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, PathListMessage({Own(TEXT("trap"))}));
    AddFile(Own(TEXT("trap\\a.txt")));
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(TEXT("\\\\?\\") + Own(TEXT("trap\\marked.exe")))), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), OXEL_SUCCESS);
    EXPECT_EQ(Scan(ScanTask::ManualPath(Own(TEXT("trap\\a.txt")))), OXEL_SUCCESS);

    const std::vector<KoraContextOptions> options = Engine().ContextOptions().All();
    EXPECT_EQ(options.at(0).options.Bits(), 1u);
    EXPECT_EQ(options.at(0).compressScanMode, 3u);
    EXPECT_EQ(options.at(1).options.Bits(), 0u);
    EXPECT_EQ(options.at(2).options.Bits(), 1u);
    EXPECT_EQ(options.at(2).compressScanMode, 0u);
    EXPECT_TRUE(ActionManager().Actions().At(0).record.resource.flags.Has(ResourceFlag::SnareGate));
}

TEST_F(FileEngineContextTest, ContextThatOpensOnlyHalfwayIsClosedAndNothingIsScanned) {
    AddFile(m_cleanFile);
    Engine().Answer(CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, Status{0xE00F0007});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), Status{0xE00F0007});
    EXPECT_EQ(Scan(ScanTask::ManualPath(m_cleanFile)), Status{0xE00F0007});

    EXPECT_EQ(Engine().Scans().Size(), 0u);
    EXPECT_EQ(Engine().OpenContextCount(), 0u);
    EXPECT_TRUE(
        Log().Contains("FileScanHandler::InitKora(): Fail to call extEngineKORA CallFunc(), ID: "
                       "CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, Error code: 0x",
                       5));
}

TEST_F(FileEngineContextTest, ScanLevelZeroSkipsTheFile) {
    Engine().On<KoraContextOptions, KoraContextReply>(CMD_KORA_ENG_INITIALIZE_CONTEXT, [](auto&, auto& reply) {
        reply.status = Status{0xE0FF1001};
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), Status{0xE0FF1001});

    EXPECT_THAT(Engine().Commands(), ElementsAre(0x20F00001, 0x20F00002));
    EXPECT_TRUE(Log().Contains("Skip scan due to level is 0, file = ", 5));
}

TEST_F(FileEngineContextTest, FailedScanWinsOverAFailedClose) {
    Engine().Mark("broken", {.callFailure = Status{0xE00F0008}});
    Engine().FailClosing(Status{0xE00F0007});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_cleanFile)), Status{0xE00F0007});
    EXPECT_EQ(Scan(ScanTask::RealtimeFile(Own(TEXT("broken")))), Status{0xE00F0008});
}

}  // namespace
}  // namespace oxel::test
