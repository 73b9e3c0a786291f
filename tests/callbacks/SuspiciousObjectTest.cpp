// A suspicious object, from the engine's trigger in a real scan to each of its receivers.
#include <windows.h>

#include <future>
#include <string>
#include <vector>

#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "platform/abi/services/Census.h"
#include "support/ScanFixture.h"
#include "support/TimeZone.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

// A POSIX zone string counts hours west of Greenwich, so the "EAST-5" set in the constructor lies
// five hours east and local time is UTC plus 18000 seconds. The two must change together.
constexpr std::int64_t ZONE_OFFSET = 5 * 3600;

/// A suspicious-object log, with copies of what it points to.
struct SeenLog {
    std::shared_ptr<XdrWorkItem> item;
    std::string context;
};

class SuspiciousObjectTest : public ScanFixture {
public:
    // Declared before `m_scanPath`, which is built from it: members are initialised in the order
    // of their declaration.
    const WString m_filePath = Own(TEXT("data\\odd.exe"));
    const WString m_scanPath = TEXT("\\\\?\\") + m_filePath;

    SuspiciousObjectTest() : m_ownZone(UseTimeZone("EAST-5")) {
        Config().Set(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, std::uint64_t{0xF});
        AddFile(m_filePath, "odd");
        Engine().Mark("odd", {.beforeCallback = [this](auto& session, auto& block) { Raise(session, block); }});
        SystemInfo().On<SiFileStatRequest, SiFileStat>(0x23200004, [](auto&, SiFileStat& out) {
            out = {.md5 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, .sha1 = {7}, .fileSize = 3};
            return OXEL_SUCCESS;
        });
        // The census's figures are the first three characters of the path: see `Queue`.
        Census().On<CensusQueryRequest, CensusQueryReply>(0x2E900003, [](auto& in, CensusQueryReply& out) {
            // A real scan's path starts with a backslash and gets the fixed figures 11 and 22. A
            // path from `Queue` starts with the rating itself: -1 is stored as the character
            // 0xFFFF and the cast to 16 bits turns it back into -1.
            const bool scripted = in.path[0] != TEXT('\\');
            out.nFrRating = scripted ? CensusRating{static_cast<std::int16_t>(in.path[0])} : OXEL_QVREP_FR_MALICIOUS;
            out.ui32Prevalence = scripted ? in.path[1] : 11;
            out.ui32Maturity = scripted ? in.path[2] : 22;
            return OXEL_SUCCESS;
        });
    }

    ScriptedSibling& SystemInfo() { return Script(ID_INTERFACE_KIT_SYSINFO); }
    ScriptedSibling& Census() { return Script(ID_INTERFACE_QVREP_CS); }

    // Plays the engine's part in the middle of a scan. `asks` and `layerDepth` are read at the
    // time of the call, so a test can change them between scans. Both structures live on this
    // stack frame, so a receiver that works later needs its own copies.
    void Raise(const EngineSession& session, const KoraFileControlBlock& block) {
        KoraAfiContext engine{.layerDepth = layerDepth};
        KORAFI_COORDINATION_CTX record{.coordination = asks};
        answer = session.advFileInfo(&engine, &record.header, block.callbackData);
    }

    // The triggers reach the module only through `asks`. `Raise` runs during the scan, so `answer`
    // is up to date when this returns.
    void ScanWith(std::uint8_t triggers) {
        coordination.triggers = Flags<KoraTrigger>::FromBits(triggers);
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    }

    /// An item for which the census gives these figures.
    static Status Queue(std::uint32_t eventId, std::int16_t rating = 2, WCHAR prevalence = 1, WCHAR maturity = 1) {
        // Goes straight to the module's queue, without engine or scan. The default rating of 2 is
        // reported without a look at the thresholds, which `ReportedEvents` relies on.
        SuspiciousXdrItem item;
        item.work.eventId = eventId;
        SetFieldText(item.work.filePath, WString{static_cast<WCHAR>(rating), prevalence, maturity});
        return Call(0x12187, &item);
    }

    /// The event ids of what has been reported, once the worker has dealt with all that is queued.
    std::vector<std::uint32_t> ReportedEvents() {
        constexpr std::uint32_t last = 9999;
        // A marker queued behind everything else: once it is reported, each earlier item has been
        // either reported or dropped. No test may use 9999 as an event id of its own.
        EXPECT_EQ(Queue(last), OXEL_SUCCESS);
        EXPECT_TRUE(logs.WaitForMatch([](const SeenLog& log) { return log.item->eventId == last; }));
        std::vector<std::uint32_t> events;
        for (const SeenLog& log : logs.All()) {
            events.push_back(log.item->eventId);
        }
        // The marker comes out last, so this removes it and nothing else.
        events.pop_back();
        // Without this, a second call would find the old marker at once and return before the new
        // items are dealt with.
        logs.Clear();
        return events;
    }

    ScanTask task = ScanTask::RealtimeFile(m_filePath);
    // Each size is one less than the text's length, so a "!" that turns up at a receiver shows
    // that the size was ignored. The label is UTF-8, its last two bytes being one accented letter.
    KoraCoordination coordination{.deepScan = {.size = 4, .bytes = "deep!"},
                                  .revertCleanup = {.size = 3, .bytes = "rve!"},
                                  .xdr = {.size = 3, .bytes = "xdr!"},
                                  .scanLabel = "caf\xC3\xA9"};
    // Null stands for an engine that sends no coordination at all.
    const KoraCoordination* asks = &coordination;
    std::int32_t layerDepth = 1;
    // None of the answers that the tests expect, so a callback that was not reached shows up.
    std::uint32_t answer = 12345;

    Recording<DeepScanQueueRequest>& deepScans =
        Script(ID_INTERFACE_DEEP_SCAN_QUEUE).Record<DeepScanQueueRequest>(0x25300001);
    Recording<SeenLog>& logs = ActionManager().Record<XdrWorkItem>(39198, [](XdrWorkItem& in) {
        // Copied by length and not up to the first zero, so that a terminator counted in the
        // length shows in the comparison. This is done before the item is moved from.
        std::string context(in.context != nullptr ? in.context : "", in.contextLength);
        return SeenLog{std::make_shared<XdrWorkItem>(std::move(in)), std::move(context)};
    });
    const bool m_ownZone;  ///< Only the local time that the module hands on needs it.
};

// Trigger 0x4 asks for the XDR report alone. The answer to the engine is there as soon as the scan
// ends, but the report comes from the queue's worker, so the test has to wait for it.
TEST_F(SuspiciousObjectTest, TravelsFromItsTriggerThroughTheQueueToTheActionManager) {
    Engine().On<KoraFileTypeRequest, KoraFileTypeReply>(0x20F00505, [](auto&, auto& out) {
        out = {.fileType = 7, .fileSubtype = 2};
        return OXEL_SUCCESS;
    });
    SystemInfo().On<SiSignerInfoRequest>(0x23200025, [](SiSignerInfoRequest& in) {
        in.count = 1;
        SetFieldText(in.entries[0].name, TEXT("Signer"));
        return OXEL_SUCCESS;
    });
    SystemInfo().On(0x23201005, [](void* in, void* out) {
        // The chain's one entry repeats the process id that was asked for, so the 4321 checked at
        // the end also proves that the module asked about the right process.
        SiProcessChainReply::FromOut(out).chain.emplace_back().processId =
            static_cast<SiProcessChainRequest*>(in)->processId;
        return OXEL_SUCCESS;
    });
    task.access.eventId = 55;
    task.access.flags = RawEventFlag::RemoteAccess;
    StartModule();

    ScanWith(0x4);

    EXPECT_EQ(answer, 0u);
    ASSERT_TRUE(logs.WaitFor());
    const XdrWorkItem& item = *logs.At(0).item;
    const auto now = static_cast<double>(std::time(nullptr));
    // The engine gave three characters and the report has four, as the closing zero is counted.
    EXPECT_EQ(logs.At(0).context, std::string("xdr\0", 4));
    EXPECT_EQ(item.fields.Bits(), 0x37u);
    EXPECT_STREQ(item.source, "MOLT");
    EXPECT_EQ(FieldText(item.correlationId).size(), 36u);
    EXPECT_NEAR(static_cast<double>(item.triggerTime), now, 600);
    EXPECT_EQ(item.scanKind, RequestKind::Realtime);
    EXPECT_EQ(item.processId, 4321u);
    EXPECT_EQ(item.eventId, 55u);
    EXPECT_TRUE(item.remoteAccess);
    EXPECT_EQ(FieldText(item.filePath), m_scanPath);
    EXPECT_EQ(item.prevalence, 11u);
    EXPECT_EQ(item.maturity, 22u);
    EXPECT_EQ(item.md5[15], 16);
    EXPECT_EQ(item.fileSize, 3u);
    EXPECT_EQ(item.fileType, 7);
    EXPECT_EQ(item.fileSubtype, 2);
    EXPECT_NEAR(static_cast<double>(item.modificationTime), now, 600);
    EXPECT_EQ(item.modificationTimeMs / 1000, item.modificationTime);
    EXPECT_EQ(FieldText(item.signers[0].name), TEXT("Signer"));
    ASSERT_TRUE(item.processChain);
    EXPECT_EQ(item.processChain->at(0).processId, 4321u);
}

TEST_F(SuspiciousObjectTest, ArchiveMemberNeedsNoCensusAndNoEnrichmentButItsHashes) {
    // Fails the calls that have no script of their own. The file's hashes still arrive, because
    // the constructor scripted 0x23200004.
    SystemInfo().AnswerOthers(OXEL_ERR_FAIL);
    Engine().Answer(0x20F00505, OXEL_ERR_FAIL);
    layerDepth = 2;
    StartModule();

    ScanWith(0x4);

    ASSERT_TRUE(logs.WaitFor());
    EXPECT_EQ(Census().Count(0x2E900003), 0u);
    // Against the 0x37 of the top-level file only bit 0x10 is gone: 0x37 - 0x10 = 0x27.
    EXPECT_EQ(logs.At(0).item->fields.Bits(), 0x27u);
    EXPECT_EQ(logs.At(0).item->prevalence, 0u);
    // What the file type reads when the engine's query for it fails, so it cannot be taken for a
    // real type 0.
    EXPECT_EQ(logs.At(0).item->fileType, 0xFFFF);

    // Hashes are the one thing that an item cannot do without: when they fail it is dropped, and
    // the count below stays at the one report from the first scan.
    SystemInfo().Answer(0x23200004, OXEL_ERR_FAIL);
    ScanWith(0x4);
    EXPECT_TRUE(Log().WaitFor("[Suspicious][TS][XDR][Async] failed to get SHA1/MD5, asRet = 0xe0ff0001"));
    UnloadModule();
    EXPECT_EQ(logs.Size(), 1u);
}

TEST_F(SuspiciousObjectTest, CensusDecidesWhatIsReported) {
    // Atomic because the test changes it while the handler may read it on the worker's thread.
    std::atomic<Status> thresholdAnswer = OXEL_SUCCESS;
    Engine().On<KoraCensusThresholdRequest, Status>(0x20F00409, [&](auto& in, Status& out) {
        EXPECT_EQ(in.threshold->size | in.threshold->upperAge, 0u);
        *in.threshold = {16, 100, 30, 500};
        // The call itself succeeds and the failure travels in the reply, so the module has to look
        // at both.
        out = thresholdAnswer;
        return OXEL_SUCCESS;
    });
    StartModule();

    // Rating 2 is reported and ratings 1 and -7 are not, all without a query for thresholds.
    // Rating -1 is reported when prevalence is below 100 or maturity below 30: 99/40 and 150/29
    // pass, while 100/30 is on both limits and does not.
    const struct {
        std::int16_t rating;
        WCHAR prevalence;
        WCHAR maturity;
    } cases[] = {{2, 150, 40}, {1, 1, 1}, {-1, 99, 40}, {-1, 150, 29}, {-1, 100, 30}, {-7, 1, 1}};
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Queue(i, cases[i].rating, cases[i].prevalence, cases[i].maturity), OXEL_SUCCESS);
    }
    EXPECT_THAT(ReportedEvents(), ElementsAre(0, 2, 3));
    // One query for each of the three items rated -1. The marker of `ReportedEvents` is rated 2
    // and adds none.
    EXPECT_EQ(Engine().Count(0x20F00409), 3u);

    thresholdAnswer.store(OXEL_ERR_FAIL);
    // With prevalence 1 and maturity 1 this item would pass the limits above, so it is the failed
    // threshold query that holds it back.
    EXPECT_EQ(Queue(1, -1), OXEL_SUCCESS);
    EXPECT_THAT(ReportedEvents(), ElementsAre());
}

TEST_F(SuspiciousObjectTest, ReportedContextLengthNeverExceedsItsText) {
    StartModule();
    // The text is cut at its first zero, whatever the size says: two characters and a terminator
    // give a length of 3, not 5 or 6.
    coordination.xdr = {.size = 5, .bytes = "ab\0cd"};
    ScanWith(0x4);
    SuspiciousXdrItem withoutText;
    withoutText.nested = true;
    // A length with no text behind it has to become 0, or a receiver would read 50 characters from
    // a null pointer.
    withoutText.work.contextLength = 50;
    EXPECT_EQ(Call(0x12187, &withoutText), OXEL_SUCCESS);

    ASSERT_TRUE(logs.WaitFor(2));
    EXPECT_EQ(logs.At(0).context, std::string("ab\0", 3));
    EXPECT_EQ(logs.At(1).item->contextLength, 0u);
}

// The first trigger's context is to travel with the detection. The second trigger, raised while
// the action is being decided, brings a shorter context, which would show in the action request if
// both used one buffer.
TEST_F(SuspiciousObjectTest, ContextThatADetectionCarriesOutlivesALaterTrigger) {
    const std::string first(100, 'a');
    coordination.xdr = {.size = 100, .bytes = first.data()};
    std::function<void()> raiseAgain;
    Engine().Mark("odd", {.detection = TEXT("Odd"), .beforeCallback = [&](auto& session, auto& block) {
                              Raise(session, block);
                              // Session and block are captured by value, since this runs after the
                              // engine's callback has returned.
                              raiseAgain = [this, session, block] { Raise(session, block); };
                          }});
    ActionManager().On<KoraActionRequest>(39099, [&](KoraActionRequest& in) {
        coordination.xdr = {.size = 1, .bytes = "b"};
        raiseAgain();
        in.records->result.nSuggestedAction = ActionCode::Delete;
        return OXEL_SUCCESS;
    });
    auto& carried = ActionManager().Record<KoraActionRequest>(
        39101, [](auto& in) { return std::string(ViewOrEmpty(in.records->xdrContext)); });
    StartModule();

    ScanWith(0x4);

    EXPECT_THAT(carried.All(), ElementsAre(first));
}

TEST_F(SuspiciousObjectTest, FullQueueRefusesWithoutHoldingUpTheSender) {
    std::promise<void> release;
    // A shared future can be waited on many times, so once it is released the calls for the
    // remaining items pass at once.
    SystemInfo().On(0x23200004, [released = release.get_future().share()](void*, void*) {
        released.wait();
        return OXEL_ERR_FAIL;
    });
    StartModule();
    EXPECT_EQ(Queue(0), OXEL_SUCCESS);
    // The first item must have left the queue before it is filled, or the number that fits would
    // be one less.
    EXPECT_TRUE(SystemInfo().WaitForCall(0x23200004));

    // One item is with the worker and 501 more are accepted, so the 503rd in all is refused.
    for (int i = 0; i < 501; ++i) {
        EXPECT_EQ(Queue(0), OXEL_SUCCESS);
    }
    // The worker is still held here, so a send that waited for room would hang the test.
    EXPECT_EQ(Queue(0), Status{0xE0FF0036});
    EXPECT_TRUE(Log().Contains("[Suspicious][TS] Put to async XDR queue fail, drop data. iRet = 0xe0ff0036", 5));
    release.set_value();
}

TEST_F(SuspiciousObjectTest, FollowUpRunsOnlyWhenAskedForAndAllowed) {
    Organizer()->Remove(ID_INTERFACE_SCAN_MANAGER);
    Script(ID_INTERFACE_DEEP_SCAN_QUEUE).AnswerOthers(OXEL_ERR_FAIL);
    StartModule();

    // Every receiver fails, so that the log tells which were tried.
    const struct {
        std::uint8_t triggers;
        std::uint32_t mask;
        std::string tried;
    } cases[] = {{0xF, 0xF, "dPRX"}, {0x5, 0xF, "dX"}, {0x8, 0xF, "P"}, {0xF, 0x8, "d"},
                 {0xF, 0x4, "P"},    {0xF, 0x2, "R"},  {0xF, 0x1, "X"}, {0xF, 0x0, ""}};
    for (const auto& row : cases) {
        ChangeSetting(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, row.mask);
        Log().Clear();
        ScanWith(row.triggers);

        constexpr std::string_view failure = "[Suspicious][TS] Fail to async ";
        std::string tried;
        for (const standin::LogLine& line : Log().Lines()) {
            if (line.text.starts_with(failure)) {
                // Takes the first letter after the common prefix, so the string also fixes the
                // order in which the receivers are tried.
                tried += line.text[failure.size()];
            }
        }
        EXPECT_EQ(tried, row.tried);
        // The answer is 0 even though the receivers failed: it tells that a follow-up was allowed,
        // not that it arrived.
        EXPECT_EQ(answer, row.mask == 0 ? 1u : 0u);
    }

    // The last row left the mask at 0, which has an answer of its own.
    ChangeSetting(OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK, 0xFu);
    asks = nullptr;
    ScanWith(0xF);
    EXPECT_EQ(answer, 0xFFFFFFA7u);
}

TEST_F(SuspiciousObjectTest, MemoryScanAndCleanupAreToldTheLocalTime) {
    if (!m_ownZone) {
        GTEST_SKIP() << "Needs a time zone of the test's own, and Windows has one only for the whole machine.";
    }
    // Texts are checked inside the handler, since the copy that it returns still points to the
    // sender's memory. Only plain values are read from the recording later.
    auto& memoryScans = Script(ID_INTERFACE_REALTIME_FLOW).Record<AsyncPmsRequest>(0x22A00101, [](auto& in) {
        EXPECT_EQ(ViewOrEmpty(in.scanLabel), TEXT("caf\u00E9"));
        EXPECT_EQ(ViewOrEmpty(in.correlationId).size(), 36u);
        EXPECT_STREQ(in.source, "MOLT");
        return in;
    });
    auto& cleanups = Script(ID_INTERFACE_RVE_ENGINE).Record<AsyncRveRequest>(0x20B00001, [](auto& in) {
        EXPECT_EQ(std::string(in.context, in.contextLength), std::string("rve\0", 4));
        EXPECT_STREQ(in.source, "MOLT");
        return in;
    });
    StartModule();

    ScanWith(0xA);

    EXPECT_EQ(memoryScans.At(0).processId, 4321u);
    EXPECT_EQ(memoryScans.At(0).threadId, 8765u);
    const FILETIME time = cleanups.At(0).time;
    const auto ticks = static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    // A FILETIME counts units of 100 nanoseconds from 1601; 11,644,473,600 seconds lie between
    // that and 1970. As local time was put in, the result is ahead of `std::time` by the zone's
    // offset.
    const std::int64_t seconds = ticks / 10'000'000 - 11'644'473'600;
    EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(std::time(nullptr) + ZONE_OFFSET), 600);
    EXPECT_EQ(memoryScans.At(0).time.wHour, seconds / 3600 % 24);

    // Process 4 gets no memory scan, and a size without bytes gets no cleanup, so the total stays
    // at the two requests of the first scan.
    task.access.processId = 4;
    coordination.revertCleanup.bytes = nullptr;
    ScanWith(0xA);
    EXPECT_EQ(memoryScans.Size() + cleanups.Size(), 2u);
}

TEST_F(SuspiciousObjectTest, DeepScanItemOwnsAllThatItNeeds) {
    SystemInfo().On<SiProcessRequest, SiProcessInfoReply>(0x23201004, [](auto&, SiProcessInfoReply& out) {
        WStringView(TEXT("C:\\p.exe")).copy(out.imagePath, out.capacity);
        return OXEL_SUCCESS;
    });
    StartModule();
    ScanWith(0x1);
    // The system process has no image path of the usual kind: its item names the kernel's file
    // instead of the scripted answer.
    task.access.processId = 4;
    ScanWith(0x1);

    const DeepScanQueueRequest request = deepScans.At(0);
    const OXEL_KoraxDeepScanData& data = *request.data;
    EXPECT_EQ(request.m_JobType, 2u);
    EXPECT_EQ(request.path.get(), m_scanPath);
    EXPECT_EQ(WStringView(data.pScanFile.get(), data.scanFileLength), m_scanPath);
    // Unlike the XDR and cleanup contexts, this one does not count a terminator in its size.
    EXPECT_EQ(std::string(data.dScanCtx.get(), data.size_of_dScanCtx), "deep");
    EXPECT_EQ(std::string(data.correlationId.get()).size(), 36u);
    EXPECT_EQ(data.ScanType, 4u);
    EXPECT_EQ(data.scanOptions, 63u);
    EXPECT_EQ(data.sourceQuery.ulDevType, DeviceType::LocalDisk);
    EXPECT_EQ(data.threadId, 8765u);
    EXPECT_EQ(data.wstrSubjectImagePath, TEXT("C:\\p.exe"));
    EXPECT_EQ(data.feedbackCallback, &EngineFeedbackCallBack);
    // The system folder as the system spells it: Wine writes it in lower case.
    WCHAR system[MAX_PATH]{};
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(deepScans.At(1).data->wstrSubjectImagePath, WString(system) + TEXT("\\ntoskrnl.exe"));
}

TEST_F(SuspiciousObjectTest, DeepScanNamesTheParentProcessThatTheWhiteParentCheckLookedUp) {
    Config().Set(OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, true);
    Config().Set(OXEL_CFG_KORAX_SCAN_BIT_MASK, 1);
    // The white-parent check asks for more than the image; a query of the image alone would find another name.
    SystemInfo().On<SiProcessRequest, SiProcessInfoReply>(0x23201004, [](auto& request, SiProcessInfoReply& out) {
        // A request for field 0x1 alone is for the image only, and gets the wrong name on purpose.
        const bool forTheCheck = request.fields.Bits() != 0x1u;
        WStringView(forTheCheck ? TEXT("C:\\Caf\u00E9\\parent.exe") : TEXT("C:\\other.exe"))
            .copy(out.imagePath, out.capacity);
        return OXEL_SUCCESS;
    });
    StartModule();

    ScanWith(0x1);

    EXPECT_EQ(deepScans.At(0).data->wstrSubjectImagePath, TEXT("C:\\Caf\u00E9\\parent.exe"));
}

TEST_F(SuspiciousObjectTest, DeepScanOfAManualScanHasAnEmptySourceQuery) {
    task = ScanTask::ManualPath(m_filePath);
    // No size and no bytes is a valid request without context. A size without bytes is refused, as
    // the next test shows.
    coordination.deepScan = {};
    StartModule();

    ScanWith(0x1);

    const OXEL_KoraxDeepScanData& data = *deepScans.At(0).data;
    EXPECT_EQ(data.scanKind, RequestKind::Manual);
    EXPECT_EQ(data.sourceQuery.defer_scan, 0u);
    EXPECT_EQ(data.dScanCtx, nullptr);
}

TEST_F(SuspiciousObjectTest, DeepScanRefusesHalfAContextAndAPathBeyond260Characters) {
    StartModule();
    // The limit includes the path's prefix: 260 characters in all are accepted and 261 are not.
    for (const std::size_t length : {260, 261}) {
        WString path = TEXT("\\\\?\\C:\\odd\\");
        path.resize(length, TEXT('x'));
        task = ScanTask::RealtimeFile(path);
        ScanWith(0x1);
    }
    task = ScanTask::RealtimeFile(m_filePath);
    coordination.deepScan.bytes = nullptr;
    ScanWith(0x1);

    ASSERT_EQ(deepScans.Size(), 1u);
    EXPECT_EQ(deepScans.At(0).data->scanFileLength, 260u);
}

TEST_F(SuspiciousObjectTest, FileScanAlsoAnswersTheEnginesFeedbackRequest) {
    // Replaces the constructor's mark, so this scan raises no suspicious object and `answer` comes
    // from the feedback callback.
    Engine().Mark("odd", {.beforeCallback = [&](const EngineSession& session, KoraFileControlBlock& block) {
                      KoraFeedbackControlBlock request{.m_pszFeedbackBlob = ""};
                      answer = session.feedback(session.context, &block, &request);
                  }});
    StartModule();

    ScanWith(0);

    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(ActionManager().Count(39100), 1u);
}

}  // namespace
}  // namespace oxel::test
