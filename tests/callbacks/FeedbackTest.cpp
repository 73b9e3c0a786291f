// The engine's feedback requests, from the callback to the action manager.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "callbacks/KoraCallbackData.h"
#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "platform/ScopeExit.h"
#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "standin/portable/Text.h"
#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/ScanTask.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "support/ThisProcess.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

using WireFields = std::map<int, std::variant<std::uint32_t, std::string>>;

/// The fields of a message, as protobuf's own parser reads them.
WireFields Parse(const std::string& bytes) {
    using Wire = google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                 static_cast<int>(bytes.size()));
    WireFields fields;
    while (const std::uint32_t tag = input.ReadTag()) {
        auto& value = fields[Wire::GetTagFieldNumber(tag)];
        EXPECT_TRUE(Wire::GetTagWireType(tag) == Wire::WIRETYPE_VARINT
                        ? input.ReadVarint32(&value.emplace<std::uint32_t>())
                        : Wire::ReadBytes(&input, &value.emplace<std::string>()));
    }
    EXPECT_TRUE(input.ConsumedEntireMessage());
    return fields;
}

struct SentFeedback {
    std::uint32_t schema = 0;
    std::string blob;
    std::string name;
    WString file;
    std::string dump{};
    std::uint64_t filePathSize = 0;

    WireFields ProcInfo() const { return Parse(std::get<std::string>(Parse(blob).at(10))); }
};

SentFeedback Seen(const auto& request) {
    return {request.schema, std::string(static_cast<const char*>(request.blob), request.blobSize), request.blobName,
            WString(ViewOrEmpty(request.filePath))};
}

const std::string SHA1_OF_ABC = "\xA9\x99\x3E\x36\x47\x06\x81\x6A\xBA\x3E\x25\x71\x78\x50\xC2\x6C\x9C\xD0\xD8\x9D";

class FeedbackTest : public Fixture {
public:
    FeedbackTest() {
        ActionManager().On<TaskRecord, std::uint32_t>(39113, [this](TaskRecord& in, std::uint32_t& out) {
            EXPECT_EQ(&in, &task.task);
            out = limit;
            return OXEL_SUCCESS;
        });
        ActionManager().On<KoraFeedbackRequest>(39100, [this](const KoraFeedbackRequest& in) {
            sent = Seen(in);
            return OXEL_SUCCESS;
        });
        ActionManager().On<KoraMemDumpFeedbackRequest>(39112, [this](const KoraMemDumpFeedbackRequest& in) {
            sent = Seen(in);
            sent->dump.assign(static_cast<const char*>(in.dump), in.dumpSize);
            sent->filePathSize = in.filePathSize;
            return OXEL_SUCCESS;
        });
    }

    ScriptedSibling& ActionManager() { return Script(ID_INTERFACE_ACTION_MANAGER); }

    /// The system information names this image for every process, and knows its hash only when one is given.
    void DescribeProcesses(const WString& image, std::optional<Sha1Digest> sha1 = {}) {
        Script(ID_INTERFACE_KIT_SYSINFO)
            .On<SiProcessRequest, SiImagePathReply>(0x23200001, [=](SiProcessRequest& in, SiImagePathReply& out) {
                if (in.fields.Bits() == 1) {
                    image.copy(out.imagePath, out.capacity - 1);
                    out.details->parentProcessId = 777;
                    return OXEL_SUCCESS;
                }
                out.details->imageSha1 = sha1.value_or(Sha1Digest{});
                return sha1 ? OXEL_SUCCESS : OXEL_ERR_FAIL;
            });
    }

    /// Makes it the memory scan of this very process, for which the engine wants the file and a dump.
    void AskForDump() {
        task.request.kind = RequestKind::RealtimeMemory;
        task.Item().process = {.processId = GetCurrentProcessId()};
        request.filePath = TEXT("C:\\a.exe");
        request.wantsProcessMemory = 1;
    }

    std::uint32_t Feedback() {
        sent.reset();
        ScanControl control(task.Bind());
        HandlerSiblings siblings(Organizer());
        ParamStartScan param{.control = &control, .item = &task.Item()};
        siblings.LendTo(param);
        OXEL_KoraFeedbackCallback callback(Organizer());
        KoraCallbackData data{.m_pParamStartScan = &param, .feedbackCallback = &callback};
        KoraFileControlBlock object{.callbackData = &data};
        return EngineFeedbackCallBack(1, &object, &request);
    }

    ScanTask task = ScanTask::RealtimeFile(TEXT("C:\\a.exe"));
    /// Its blobs are messages of one field each: 1 = 42, and 2 = "gen".
    KoraFeedbackControlBlock request{.blobName = "NAME_001",
                                     .m_pszFeedbackBlob = "\x08\x2A",
                                     .blobSize = 2,
                                     .m_StructVersion = 2,
                                     .genericBlob = "\x12\x03gen",
                                     .genericBlobSize = 5};
    std::uint32_t limit = 100;
    std::optional<SentFeedback> sent;
};

TEST_F(FeedbackTest, RealtimeBlobDescribesTheAccessingProcessWithoutItsUsersName) {
    // A user of the test's own, whose folder goes with it: on Windows every test shares drive C.
    const WString user = TEXT("C:\\USERS\\") + portable::ToUtf16(TestFolder().filename().string());
    const ScopeExit removed([&] { std::filesystem::remove_all(HostPathOf(user)); });
    DescribeProcesses(MakeFile(user + TEXT("\\x.exe"), "abc"));
    task.access.processId = 300;

    EXPECT_EQ(Feedback(), 1u);

    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->schema, 0u);
    EXPECT_EQ(sent->name, "NAME_001");
    EXPECT_EQ(sent->blob,
              "\x08\x2A\x12\x03gen\x52\x30\x20\xAC\x02\x1A\x13%USERPROFILE%\\x.exe\x08\x03\x12\x14" + SHA1_OF_ABC);
    EXPECT_EQ(sent->ProcInfo(), (WireFields{{1, 3u}, {2, SHA1_OF_ABC}, {3, "%USERPROFILE%\\x.exe"}, {4, 300u}}));
}

TEST_F(FeedbackTest, LongPathAndLargeIdSurviveTheEncoding) {
    Sha1Digest sha1;
    sha1.fill('s');
    DescribeProcesses(TEXT("C:\\") + WString(200, 0x20AC), sha1);
    task.access.processId = 0xFFFFFFFC;
    std::string utf8 = "C:\\";
    for (int i = 0; i < 200; ++i) {
        utf8 += "\xE2\x82\xAC";
    }

    Feedback();

    EXPECT_EQ(sent.value().ProcInfo(), (WireFields{{1, 0u}, {2, std::string(20, 's')}, {3, utf8}, {4, 0xFFFFFFFCu}}));
}

TEST_F(FeedbackTest, PlaceholderForAnUnknownImageIsNeverOpened) {
    const standin::ScopedFault opens("CreateFileW", ERROR_ACCESS_DENIED, {.subject = TEXT("Unknown")});
    for (const std::uint32_t processId : {4u, 0x7FFFFFF0u}) {
        task.access.processId = processId;
        Feedback();
        EXPECT_EQ(sent.value().ProcInfo(), (WireFields{{1, 0u}, {3, "Unknown"}, {4, processId}}));
    }
    EXPECT_EQ(opens.Hits(), 0u);
}

TEST_F(FeedbackTest, FileGoesWithTheBlobOnlyWithinAKnownLimit) {
    task = ScanTask::ManualPath(TEXT("C:\\a.exe"));
    request.filePath = TEXT("C:\\sample");
    request.m_StructVersion = 1;

    request.fileSize = 100;
    Feedback();
    EXPECT_EQ(sent.value().schema, 1u);
    EXPECT_EQ(sent->blob, "\x08\x2A");
    EXPECT_EQ(sent->file, TEXT("C:\\sample"));

    request.fileSize = 0x1'0000'0000;
    Feedback();
    EXPECT_EQ(sent.value().file, TEXT(""));

    request.fileSize = 0;
    ActionManager().Answer(39113, OXEL_ERR_FAIL);
    Feedback();
    EXPECT_EQ(sent.value().file, TEXT(""));
}

TEST_F(FeedbackTest, AnswerSaysOnlyWhetherTheRequestWasTakenUp) {
    KoraFileControlBlock withoutData;
    EXPECT_EQ(EngineFeedbackCallBack(1, nullptr, &request), 0u);
    EXPECT_EQ(EngineFeedbackCallBack(1, &withoutData, &request), 0u);
    OXEL_KoraFeedbackCallback callback(Organizer());
    KoraCallbackData unlent{.feedbackCallback = &callback};
    KoraFileControlBlock withoutParameter{.callbackData = &unlent};
    EXPECT_EQ(EngineFeedbackCallBack(1, &withoutParameter, &request), 0u);
    EXPECT_TRUE(Log().Contains("pCallbackData->m_pParamStartScan is NULL. Fail to feedback", 3));

    task.request.kind = RequestKind{4};
    EXPECT_EQ(Feedback(), 0u);

    task.request.kind = RequestKind::Realtime;
    task.hasAccess = false;
    const char* blob = std::exchange(request.m_pszFeedbackBlob, nullptr);
    EXPECT_EQ(Feedback(), 0u);
    EXPECT_THAT(ActionManager().Commands(), ElementsAre());

    request.m_pszFeedbackBlob = blob;
    Organizer()->Remove(ID_INTERFACE_ACTION_MANAGER);
    EXPECT_EQ(Feedback(), 1u);
    EXPECT_TRUE(Log().Contains("Action manager interface not ready. Return 0xe0ff0031", 3));
}

TEST_F(FeedbackTest, RefusedAsynchronousFeedbackGoesOutDirectly) {
    g_cSCMGSystemConfig.asyncFeedbackEnabled = true;
    auto& wrapped = ActionManager().Record<AsyncNotifyRequest>(39119, [](const AsyncNotifyRequest& in) {
        EXPECT_EQ(in.command, 39100u);
        return Seen(*static_cast<const KoraFeedbackRequest*>(in.in));
    });
    Feedback();
    ActionManager().Answer(39119, OXEL_ERR_FAIL);
    Feedback();

    EXPECT_THAT(ActionManager().Commands(), ElementsAre(39119, 39119, 39100));
    EXPECT_EQ(sent.value().blob, wrapped.At(1).blob);
}

TEST_F(FeedbackTest, MemoryScanSendsTheMainModuleUpToTheLimitAndDescribesTheParent) {
    AskForDump();

    EXPECT_EQ(Feedback(), 1u);

    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->schema, 14u);
    EXPECT_EQ(sent->filePathSize, 18u);
    EXPECT_EQ(sent->dump.size(), 100u);
    EXPECT_THAT(sent->dump, testing::StartsWith(ExecutableSignature()));
    if (const std::optional<DWORD> parent = ParentProcessId()) {
        EXPECT_EQ(std::get<std::uint32_t>(sent->ProcInfo().at(4)), *parent);
    }
}

TEST_F(FeedbackTest, MemoryScanWithoutADumpStillSendsWhatItMay) {
    AskForDump();
    DescribeProcesses(TEXT("C:\\parent.exe"));
    for (const char* call : {"CreateToolhelp32Snapshot", "Module32FirstW", "Toolhelp32ReadProcessMemory"}) {
        const standin::ScopedFault fault(call, ERROR_ACCESS_DENIED);
        Feedback();
        EXPECT_EQ(sent.value().file, TEXT("C:\\a.exe")) << call;
    }
    EXPECT_EQ(std::get<std::uint32_t>(sent->ProcInfo().at(4)), 777u);

    task.Item().process.processId = 0;  // Must not be taken for the host's own process.
    Feedback();
    AskForDump();
    request.m_StructVersion = 1;
    Feedback();
    request.m_StructVersion = 2;
    request.fileSize = 101;
    Feedback();

    EXPECT_EQ(sent.value().file, TEXT(""));
    EXPECT_EQ(sent->schema, 14u);
    EXPECT_EQ(ActionManager().Count(39100), 6u);
    EXPECT_EQ(ActionManager().Count(39112), 0u);
}

// The settings are read once in the process, so the test runs in a process of its own, where no test before it has
// made a callback.
TEST_F(FeedbackTest, InternalSettingsAreReadOnceAndALimitOfZeroIsALimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Config().Set(OXEL_CFG_SCMGR_INTERNAL_OVERWRITE_FB_LIMIT, 0u);
            Config().Set(OXEL_CFG_SCMGR_INTERNAL_ENABLE_KORA_FB_EVT_LOG, true);
            AskForDump();
            Feedback();
            Config().Set(OXEL_CFG_SCMGR_INTERNAL_OVERWRITE_FB_LIMIT, 100u);
            Feedback();

            EXPECT_THAT(ActionManager().Commands(), ElementsAre(39100, 39100));
            EXPECT_EQ(sent.value().file, TEXT("C:\\a.exe"));
            EXPECT_EQ(Log().Count(" ms to do kora feedback", 4), 2u);
            ExitTheProcess(HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace oxel::test
