// What goes into a detection record: its type, its user, and the identity of its file.
#include <chrono>

#include "CallbackFixture.h"
#include "callbacks/record/FileIdentity.h"
#include "standin/windows/Faults.h"
#include "support/FileTimes.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/Text.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

class DetectionRecordTest : public CallbackFixture {
protected:
    /// Makes the item one that is scanned through an open file with this content.
    void ScanByHandle(std::string_view content) {
        m_file = ScopedHandle(CreateFileW(Own(TEXT("open.bin")).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(m_file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
        Item().file = {.handle = m_file.Get(), .options = FileScanOption::ScanByHandle};
    }

    std::string Sha1() {
        std::string hex;
        DigestToHex(Record().resource.hasSha1 ? Record().resource.sha1.data() : nullptr, hex);
        return hex;
    }

    ScopedHandle m_file;
};

TEST_F(DetectionRecordTest, TypeNameNeedsItsCapital) {
    constexpr std::uint32_t UNCHANGED = 107;
    const std::pair<const WCHAR*, std::uint32_t> cases[] = {
        {TEXT("GENERIC"), 105},    {TEXT("generic"), 0},        {TEXT("Test_Virus"), 100},
        {TEXT("Joke"), 106},       {TEXT("Worm"), 0},           {TEXT(""), 0},
        {TEXT("MOLTLEVEL3"), 111}, {TEXT("Vermin"), UNCHANGED}, {TEXT("MOLTLEVEL5"), UNCHANGED},
    };
    for (const auto& [typeName, code] : cases) {
        NewScan();
        Record().threat.type = ThreatType{UNCHANGED};
        m_typeName = typeName;
        Detect();
        EXPECT_EQ(ThreatCode(), code) << testing::PrintToString(m_typeName);
    }
}

TEST_F(DetectionRecordTest, FailedPropertyQueryKeepsTheNameAndListsNoMinorTypes) {
    for (const int failingCapacity : {-1, 2}) {
        Engine().On<KoraDetectionPropertiesRequest, KoraDetectionProperties>(
            0x20F00401, [=](KoraDetectionPropertiesRequest& request, KoraDetectionProperties& reply) {
                SetFieldText(reply.detectionName, TEXT("Renamed"));
                reply.count = 2;
                return request.capacity == failingCapacity ? OXEL_ERR_FAIL : OXEL_SUCCESS;
            });
        NewScan();
        Detect(TEXT("Given"));
        EXPECT_EQ(WString(Record().threat.wszName), failingCapacity == -1 ? TEXT("Given") : TEXT("Renamed"));
        EXPECT_EQ(Message().WStringOrEmpty(134086), TEXT(""));
    }
}

TEST_F(DetectionRecordTest, ShortageOfMemoryCostsOnlyTheMinorTypes) {
    Engine().On<KoraDetectionPropertiesRequest, KoraDetectionProperties>(
        0x20F00401, [](KoraDetectionPropertiesRequest& request, KoraDetectionProperties&) {
            return request.capacity == -1 ? OXEL_SUCCESS : throw std::bad_alloc();
        });
    EXPECT_EQ(Detect(), 0);
    EXPECT_EQ(m_requests.size(), 1U);
}

TEST_F(DetectionRecordTest, JobTypeGivesTheKindOfResource) {
    const struct {
        std::uint32_t job, type, flags;
    } cases[] = {{1, 1, 0}, {2, 8, 0}, {4, 0, 0x40}, {5, 1, 0x80}, {3, 2, 0}};
    for (const auto& c : cases) {
        NewScan();
        Data().m_JobType = JobType{c.job};
        Data().subjectPath = TEXT("C:\\image.exe");
        Detect();
        EXPECT_EQ(ToUnderlying(Record().resource.nType), c.type);
        EXPECT_EQ(Record().resource.flags.Bits(), c.flags);
        EXPECT_EQ(Message().GetSizeOf(2), c.job == 3 ? 1U : 0U);
    }
}

TEST_F(DetectionRecordTest, FileTimesAreRead) {
    const WString file = MakeFile(Root() + TEXT("old.bin"), "x");
    SetLastWriteTime(file, std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1500)));

    EnterMember(file, 0);
    Detect();
    EXPECT_EQ(Record().ullFileModificationTimeInMS, 1500U);
    EXPECT_EQ(Record().tFileModificationTime, 1);
}

TEST_F(DetectionRecordTest, UserIsAskedForOnceAndOnlyWhenConfigured) {
    SystemInfo().On<SiProcessRequest, SiProcessInfoReply>(0x23201004,
                                                          [](SiProcessRequest& in, SiProcessInfoReply& out) {
                                                              EXPECT_EQ(in.fields.Bits(), 0x10000U);
                                                              SetFieldText(out.userSid, TEXT("S-1-5-21-7"));
                                                              return OXEL_SUCCESS;
                                                          });
    Record().nSubjectProcessId = 42;
    Detect();
    EXPECT_EQ(Record().pwszAccount, nullptr);

    g_cSCMGSystemConfig.queryUserSid = true;
    Detect();
    Detect();
    EXPECT_EQ(ViewOrEmpty(Record().pwszAccount), TEXT("S-1-5-21-7"));
    EXPECT_EQ(SystemInfo().Count(0x23201004), 1U);
}

TEST_F(DetectionRecordTest, SettingsChooseTheHashesAndTheFirstOnesStay) {
    auto& fields = SystemInfo().Record<SiFileHashRequest>(0x23200017, [](auto& in) { return in.fields.Bits(); });
    Detect();
    g_cSCMGSystemConfig.reportMd5 = true;
    g_cSCMGSystemConfig.reportSha256 = true;
    g_cSCMGSystemConfig.fileSizeLimitationInReport = false;
    Detect();
    EXPECT_FALSE(Record().resource.hasMd5);

    NewScan();
    Detect();
    EXPECT_TRUE(Record().resource.hasMd5 && Record().resource.hasSha256);
    EXPECT_THAT(fields.All(), ElementsAre(0x1U, 0x2043U));
}

TEST_F(DetectionRecordTest, OpenFileIsHashedFromItsStart) {
    ScanByHandle(std::string(1'000'000, 'a'));
    Detect();
    EXPECT_EQ(Sha1(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Record().resource.fileSize, 1'000'000U);

    NewScan();
    m_file = {};
    ScanByHandle("");
    Detect();
    EXPECT_EQ(Sha1(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(DetectionRecordTest, OpenFileThatCannotBeReadWholeGetsNoHash) {
    ScanByHandle("content");
    for (const char* call : {"GetFileSizeEx", "SetFilePointerEx", "ReadFile"}) {
        const standin::ScopedFault fault(call, ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadFileContent(Organizer(), m_file.Get(), Record()), Status{0xE0FF0001}) << call;
        EXPECT_FALSE(Record().resource.hasSha1) << call;
    }
}

TEST_F(DetectionRecordTest, ProcessItemIsNotTakenForAnOpenFile) {
    Item().type = ScanType::Memory;
    Item().process = {.processId = 42, .imagePath = TEXT("C")};
    Detect();
    EXPECT_EQ(Sha1(), "0101010101010101010101010101010101010101");
}

TEST_F(DetectionRecordTest, SignerBuffersGrowAsTheSiblingAsks) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> offers;
    SystemInfo().On<SiSignerInfoRequest>(0x23200025, [&](SiSignerInfoRequest& request) {
        const std::span entries(request.entries, std::exchange(request.count, 12));
        offers.emplace_back(entries.size(), entries[0].publicKeySize);
        if (entries.size() < 12 || std::exchange(entries[0].publicKeySize, 3000) < 3000) {
            return OXEL_SI_TOO_SMALL_BUFFER;
        }
        std::fill_n(entries[0].publicKey, 3000, 0xFF);
        for (WCHAR letter = TEXT('a'); SiSignerEntry & entry : entries) {
            std::ranges::fill(entry.name, letter++);
            entry.isValid = 1;
        }
        return OXEL_SUCCESS;
    });

    EXPECT_EQ(SetFileSigner(Organizer(), Record()), Status{0x20FF0000});
    EXPECT_THAT(offers, ElementsAre(Pair(10, 2048), Pair(12, 2048), Pair(12, 3000)));
    EXPECT_EQ(Record().resource.signers[9].name, WString(256, TEXT('j')));
    EXPECT_EQ(Record().resource.signers[9].isValid, 1);
}

TEST_F(DetectionRecordTest, ProcessChainNeedsAPlainSuccess) {
    g_cSCMGSystemConfig.detectionLogEnrichmentLevel = 1;
    Record().nSubjectProcessId = 42;
    SystemInfo().Answer(0x23201005, OXEL_SUCCESS_ALREADY_EXISTS);
    Detect();
    EXPECT_EQ(Record().processChain, nullptr);
}

TEST_F(DetectionRecordTest, CopyOutlivesItsSource) {
    g_cSCMGSystemConfig.detectionLogEnrichmentLevel = 1;
    SystemInfo().On(0x23201005, [](void*, void* out) {
        SiProcessChainReply::FromOut(out).chain.emplace_back().signers.resize(2);
        return OXEL_SUCCESS;
    });
    Record().nSubjectProcessId = 42;
    Detect();

    ScopedScanParameter copy;
    CopyKoraScanParameter(copy, Record());
    CopyKoraScanParameter(copy, Record());
    NewScan();
    EXPECT_EQ(copy.resource.pwszLocation, SCANNED_FILE);
    EXPECT_EQ(copy.processChain->at(0).signers.size(), 2U);

    DestroyRecordMessage(copy);
    EXPECT_EQ(copy.resource.pwszLocation, nullptr);
}

}  // namespace
}  // namespace oxel::test
