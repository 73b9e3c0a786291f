// Programs in which the engine found nothing are compared with their earlier versions.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "RestoreFixture.h"
#include "platform/abi/engines/PeDif.h"
#include "standin/windows/Clock.h"
#include "standin/windows/Faults.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/PathVariables.h"

namespace oxel::test {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// The module's own, which an installation makes.
WString TemporaryFolder() {
    WString folder;
    EXPECT_TRUE(GetFullEnvVarString(TEXT("%oxel_temp_path%"), folder, true));
    return folder;
}

struct Feedback {
    std::string blob;
    std::vector<std::string> files;  ///< The contents of those that were attached.
};

/// A field of text or of a message, by its tag: the length comes between, as a varint.
std::string Field(std::string_view tag, std::string_view bytes) {
    std::string field(tag);
    for (std::size_t length = bytes.size(); length != 0 || field.size() == tag.size(); length >>= 7) {
        field += static_cast<char>((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
    }
    return field.append(bytes);
}

Feedback CopyOf(const PeDifFeedbackRequest& request) {
    EXPECT_STREQ(request.blobName, "PeDif_001");
    EXPECT_EQ(request.schema, 15u);
    Feedback feedback{std::string(static_cast<const char*>(request.blob), request.blobSize), {}};
    for (std::uint32_t index = 0; index < request.fileCount; ++index) {
        feedback.files.push_back(ContentOf(request.filePaths[index]));
    }
    return feedback;
}

bool HasTemporaryFile() {
    return std::ranges::any_of(std::filesystem::directory_iterator(HostPathOf(TemporaryFolder())),
                               [](const auto& entry) { return entry.is_regular_file(); });
}

PeDifResult Finding(std::uint32_t flags = 0, std::string_view feedback = {}) {
    PeDifResult result{.variant = 12,
                       .verdict = PeDifVerdict{1},
                       .flags = Flags<PeDifFlag>::FromBits(flags),
                       .feedbackSize = feedback.size(),
                       .feedback = feedback.data()};
    SetFieldText(result.detectionName, TEXT("PE_Changed"));
    return result;
}

/// The program holds "abc", its one version "a", and the process that closes it runs an empty file.
class PeDif : public RestoreFixture {
protected:
    PeDif() {
        AddFile(m_program, "abc");
        MakeFile(m_writer);
        KeepVersions({"a"});
        Engine().Mark(".exe", {.fileType = 7});
        Config().Set(OXEL_CFG_SCMGR_FLAG_2810006, true);
        Config().Set(OXEL_CFG_SCMGR_FLAG_2810007, true);

        RestoreEngine().On<KrbEnumRequest>(0x23600003, [this](const KrbEnumRequest& request) {
            for (const WString& version : m_versions) {
                request.callback(0, version.c_str(), request.userData, &m_found);
            }
            return OXEL_SUCCESS;
        });
        IoPlugin().On<PeDifCompareRequest>(0x23900001, [this](const PeDifCompareRequest& request) {
            for (const PeDifResult& result : m_results) {
                const PeDifResultItem item{.kind = PeDifItemKind{1}, .result = &result};
                request.onResult(&item, request.context);
            }
            return OXEL_SUCCESS;
        });
        Script(ID_INTERFACE_KIT_SYSINFO)
            .On<SiProcessRequest, SiImagePathReply>(0x23200001, [this](auto& in, auto& out) {
                m_writer.copy(out.imagePath, m_writer.size());
                return in.processId == 4321 ? OXEL_SUCCESS : OXEL_ERR_NOT_FOUND;
            });
    }

    ScriptedSibling& IoPlugin() { return Script(ID_INTERFACE_IO_PLUGIN); }
    std::size_t Comparisons() { return IoPlugin().Count(0x23900001); }

    Status Close() const { return Close(m_program); }

    /// Gives the verdict on the access.
    static Status Close(WStringView path) {
        ScanTask task = ScanTask::RealtimeFile(path);
        task.task.command = 5;
        task.access.accessType = AccessType{4};
        EXPECT_TRUE(Succeeded(Scan(task)));
        return task.Item().status;
    }

    /// The action manager says yes to every query of this kind.
    void ListEverythingAs(std::uint32_t kind) {
        ActionManager().On<ActionInfoQuery, ActionInfoReply>(39107, [=](auto& query, auto& reply) {
            reply.answer = ToUnderlying(query.kind) == kind;
            return OXEL_SUCCESS;
        });
    }

    /// The process that closes the program.
    const WString m_writer = Root() + TEXT("w.exe");
    std::vector<PeDifResult> m_results = {Finding()};
    std::uint32_t m_found = 99;
    const Recording<Feedback>& m_feedback = ActionManager().Record<PeDifFeedbackRequest>(39106, CopyOf);
};

TEST_F(PeDif, FindingIsRestoredAndSendsItsFeedback) {
    m_results = {Finding(0x18, "\xFF\0x"sv), Finding(0x18, "two")};
    StartModule();

    EXPECT_EQ(Close(), Status{0xE0180018});

    EXPECT_EQ(m_found, 1u);
    EXPECT_EQ(ContentOf(m_program), "a");
    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    EXPECT_EQ(Action(0).path, m_program);
    EXPECT_EQ(Action(0).name, TEXT("PE_Changed"));
    EXPECT_EQ(Action(0).action, ActionCode{15});
    EXPECT_EQ(Action(0).record.threat.type, ThreatType{100});

    // clang-format off
    const std::string product = Field("\x0A",
        "\x08\x05"
        "\x10\xE1\x21"s +
        Field("\x1A", portable::ToUtf8(m_writer)) +
        "\x20\x00"
        "\x2A\x28" "da39a3ee5e6b4b0d3255bfef95601890afd80709"s +
        Field("\x32", portable::ToUtf8(m_program)) +
        "\x38\x01"
        "\x42\x28" "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"
        "\x48\x03"
        "\x52\x28" "a9993e364706816aba3e25717850c26c9cd0d89d"
        "\x58\x03"
        "\x60\x80\x80\xFC\x87\x02"s);
    // clang-format on
    ASSERT_EQ(m_feedback.Size(), 2u);
    EXPECT_EQ(m_feedback.At(0).blob, product + "\x12\x03\xFF\0x"s);
    EXPECT_EQ(m_feedback.At(1).blob, product + "\x12\x03two");
    EXPECT_THAT(m_feedback.At(0).files, ElementsAre("a", "a")) << "The program as it is by then, and its version.";
    EXPECT_THAT(m_feedback.At(1).files, IsEmpty());
    EXPECT_FALSE(HasTemporaryFile());
}

TEST_F(PeDif, FeedbackHasTheLastVersionAndAFailedActionAndLeavesNoTemporaryFile) {
    KeepVersions({"newer", "older"});
    m_results = {Finding(0x18, "x")};
    ActionManager().Decide(ActionCode::Quarantine);
    ActionManager().SetOutcome(Status{0xE0180018});
    ActionManager().Answer(39106, OXEL_ERR_FAIL);
    StartModule();

    EXPECT_EQ(Close(), Status{0xE0180018});

    EXPECT_EQ(RestoreEngine().Count(0x23600001), 0u);
    ASSERT_EQ(m_feedback.Size(), 2u);
    EXPECT_THAT(m_feedback.At(0).files, ElementsAre("abc", "older"));
    EXPECT_THAT(m_feedback.At(0).blob,
                testing::EndsWith("\x58\x0C\x60\x98\x80\xE0\x80\xFE\xFF\xFF\xFF\xFF\x01\x12\x01x"));
    EXPECT_FALSE(HasTemporaryFile());

    const standin::ScopedFault fullDisk("CopyFileW", ERROR_WRITE_FAULT);
    std::ignore = Close();

    EXPECT_THAT(m_feedback.At(2).files, ElementsAre("abc"));
    EXPECT_FALSE(HasTemporaryFile());
}

TEST_F(PeDif, OnlyTheLastResultCounts) {
    m_results = {Finding(0x18, "x"), PeDifResult{}};
    StartModule();

    EXPECT_TRUE(Succeeded(Close()));

    EXPECT_EQ(m_found, 0u);
    EXPECT_EQ(ActionManager().Actions().Size(), 0u);
    EXPECT_EQ(m_feedback.Size(), 0u);
}

TEST_F(PeDif, ComparesOnlyUndetectedProgramsThatAreClosedOrScannedManually) {
    m_results.clear();
    Engine().Mark("marked", {.detection = TEXT("Known"), .fileType = 7});
    const auto& writers = IoPlugin().Record<PeDifCompareRequest>(0x23900001, [](auto& in) { return in.processId; });
    StartModule();

    EXPECT_EQ(Scan(ScanTask::RealtimeFile(m_program)), OXEL_SUCCESS);
    std::ignore = Close(MakeFile(Root() + TEXT("a.txt")));
    std::ignore = Close(MakeFile(Root() + TEXT("marked.exe")));
    EXPECT_EQ(Comparisons(), 0u);

    const auto closeAndScan = [this] {
        std::ignore = Close();
        EXPECT_TRUE(Succeeded(Scan(ScanTask::ManualPath(m_program))));
    };
    closeAndScan();
    EXPECT_THAT(writers.All(), ElementsAre(4321, 0));

    ChangeSetting(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, true);
    ChangeSetting(OXEL_CFG_SCMGR_FLAG_2810007, false);
    closeAndScan();
    ChangeSetting(OXEL_CFG_SCMGR_FLAG_2810006, false);
    closeAndScan();
    EXPECT_THAT(writers.All(), ElementsAre(4321, 0, 4321));
}

TEST_F(PeDif, RequestForNoActionIsNotComparedOnEitherRoad) {
    StartModule();
    for (const bool asynchronous : {false, true}) {
        ChangeSetting(OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_ACTION, asynchronous);
        ScanTask task = ScanTask::RealtimeFile(m_program);
        task.access.accessType = AccessType::Close;
        task.request.uiScanFlags = ScanFlag::AssignNoAction;
        EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    }
    EXPECT_EQ(Comparisons(), 0u);
}

TEST_F(PeDif, FindingPassesWhenItIsListedOrAnythingFails) {
    StartModule();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"white list", [&] { ListEverythingAs(2); }},
        {"exception list", [&] { ListEverythingAs(0), m_results = {Finding(0x1)}; }},
        {"failed list query", [&] { ActionManager().Answer(39107, OXEL_ERR_FAIL); }},
        {"failed restore", [&] { ListEverythingAs(1), KeepVersions({"marked"}); }},
        {"failed action request", [&] { KeepVersions({"a"}), ActionManager().Answer(39099, OXEL_ERR_FAIL); }},
    };
    std::size_t actions = 0;
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        arrange();

        EXPECT_EQ(Close(), Status{0x20180018});

        ASSERT_EQ(ActionManager().Actions().Size(), ++actions);
        EXPECT_EQ(Action(actions - 1).action, ActionCode{11});
        EXPECT_EQ(ContentOf(m_program), "abc");
    }
}

TEST_F(PeDif, FindingIsNotCachedAsClean) {
    Config().Set(OXEL_CFG_REALTIME_FEATURE_ENABLE, 1U);
    ActionManager().Decide(ActionCode::LogOnly);
    StartModule();
    const auto rightClickTwice = [this] {
        for (int scan = 0; scan < 2; ++scan) {
            ScanTask task = ScanTask::ManualPath(m_program);
            task.request.mode = ManualScanMode::RightClick;
            EXPECT_TRUE(Succeeded(Scan(task)));
        }
    };

    rightClickTwice();
    EXPECT_EQ(Comparisons(), 2u);

    m_results.clear();
    rightClickTwice();
    EXPECT_EQ(Comparisons(), 3u);
}

TEST_F(PeDif, WriterIsDetectedTooUnlessItMayBeASystemFile) {
    m_results = {Finding(0x2)};
    ActionManager().Decide(ActionCode::Delete);
    const auto& tasks = ActionManager().Record<KoraActionRequest>(39101, [](auto& in) { return *in.request; });
    StartModule();

    std::ignore = Close();

    ASSERT_EQ(ActionManager().Actions().Size(), 2u);
    const SeenAction infector = Action(0);
    EXPECT_EQ(infector.path, m_writer);
    EXPECT_EQ(infector.name, TEXT("HEU_PEDIF12"));
    EXPECT_EQ(infector.action, ActionCode{4});
    EXPECT_EQ(infector.record.threat.type, ThreatType{103});
    EXPECT_EQ(infector.record.nSubjectProcessId, 4321u);
    EXPECT_EQ(infector.record.result.flags.Bits(), 0x8u);
    EXPECT_EQ(infector.record.raw_result.detection_info.nEngineType, EngineType{10});
    EXPECT_EQ(infector.contextId, Action(1).contextId);
    EXPECT_NE(infector.trackingId, Action(1).trackingId);
    EXPECT_EQ(tasks.At(0).command, 24105u);
    EXPECT_EQ(tasks.At(0).group | tasks.At(0).priority << 16, 66537);

    ListEverythingAs(1);
    std::ignore = Close();
    EXPECT_EQ(Action(2).action, ActionCode{11});
    EXPECT_EQ(Action(3).action, ActionCode{4});

    ActionManager().On<ActionInfoQuery>(
        39107, [](auto& query) { return query.kind == ActionQueryKind{1} ? OXEL_ERR_FAIL : OXEL_SUCCESS; });
    std::ignore = Close();
    EXPECT_EQ(Action(4).action, ActionCode{11});
}

TEST_F(PeDif, TenRestoresInAQuarterOfAnHourSuspendRealtimeComparisonsForADay) {
    OXEL_NEEDS_STANDIN("the steered clock");
    const standin::ScopedClockSpeed stillClock(0);
    StartModule();
    const auto compares = [&] {
        const std::size_t before = Comparisons();
        std::ignore = Close();
        return Comparisons() > before;
    };

    // Neither restores within one second suspend, nor those that are spread over more than the window.
    for (int restore = 0; restore < 11; ++restore) {
        ASSERT_TRUE(compares());
    }
    standin::AdvanceClock(901s);
    for (int restore = 0; restore < 9; ++restore) {
        ASSERT_TRUE(compares());
    }
    standin::AdvanceClock(900s);
    EXPECT_TRUE(compares());
    EXPECT_EQ(RestoreEngine().Count(0x23600001), 21u);
    EXPECT_FALSE(compares());

    EXPECT_TRUE(Succeeded(Scan(ScanTask::ManualPath(m_program))));
    EXPECT_EQ(RestoreEngine().Count(0x23600001), 22u);

    standin::AdvanceClock(86'400s);
    EXPECT_FALSE(compares());
    standin::AdvanceClock(1s);
    EXPECT_TRUE(compares());
}

TEST_F(PeDif, PlugInReadsBothFilesThroughItsTables) {
    MakeFile(m_program, "0123456789");
    IoPlugin().On<PeDifCompareRequest>(0x23900001, [](const PeDifCompareRequest& request) {
        const auto read = [](LfaIoCallbacks* file, std::uint64_t offset) {
            char bytes[2] = {};
            std::uint32_t count = 0;
            const Status status = file->read(file, bytes, sizeof bytes, &count, &offset);
            return status == Status{0xE00F0008} ? "error"s : std::string(bytes, count);
        };
        LfaIoCallbacks* modified = request.modifiedFile;
        EXPECT_EQ(read(request.baseFile, 0), "a");
        EXPECT_EQ(read(modified, 3), "34");
        EXPECT_EQ(read(modified, 0), "56") << "Offset 0 reads on.";
        EXPECT_EQ(read(modified, 0x1'0000'0001), "error");
        EXPECT_EQ(modified->seek(modified, -1, FILE_END), 9);
        EXPECT_EQ(modified->seek(modified, 0x1'0000'0001, FILE_BEGIN), -1);
        EXPECT_EQ(read(modified, 0), "9");
        EXPECT_EQ(modified->read(modified, nullptr, 1, nullptr, nullptr), Status{0xE00F0007});
        std::int64_t size = 0;
        modified->getSize(modified, 0, &size);
        EXPECT_EQ(size, 10);
        return OXEL_SUCCESS;
    });
    StartModule();

    std::ignore = Close();

    EXPECT_EQ(Comparisons(), 1u);
}

}  // namespace
}  // namespace oxel::test
