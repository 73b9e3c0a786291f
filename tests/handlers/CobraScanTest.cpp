// The census scan of the files that the change journal shows beside a detection.
#include <windows.h>

#include <winioctl.h>

#include "scanmanager/ScanManager.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/StandinOnly.h"
#include "support/handlers/CobraFixture.h"

namespace oxel::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using CobraScan = CobraFixture;

/// Needs no journal, so it runs on Windows too: until a detection is queued there is nothing to look beside.
using CobraScanWithoutDetections = CensusFixture;

TEST_F(CobraScanWithoutDetections, FindsNothingToLookBeside) {
    StartModule();
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Cobra, TRACKING_ID)), Status{0xE0FF000F});
    EXPECT_THAT(m_queries.All(), IsEmpty());
    EXPECT_THAT(ActionManager().Actions().All(), IsEmpty());
}

TEST_F(CobraScan, DetectionLeadsToTheRareProgramThatLandedBesideIt) {
    AddFile(TEXT("C:\\d\\bad.exe"), MARKER);
    Land(TEXT("C:\\e\\Rare.exe"), std::time(nullptr));
    m_census[TEXT("c:\\e\\rare.exe")] = {.rating = -1, .prevalence = 4};
    SignEverything(TEXT("Acme"));
    SystemInfo().On<SiFileHashRequest, SiFileHash>(CMD_SI_QUERY_FILE_HASH, [](auto&, auto& detected) {
        detected.sha1.fill('b');
        return OXEL_SUCCESS;
    });
    StartModule();
    g_ullInstallTime = 1;

    ScanTask task = ScanTask::ManualPath(TEXT("C:\\d"));
    task.Add(ScanType::Cobra);
    task.request.uiScanFlags.Set(ScanFlag::CollectCobraTargets);
    EXPECT_EQ(Scan(task), Status{0x20FF0000});
    EXPECT_THAT(ActedOn(), ElementsAre(TEXT("C:\\d\\bad.exe"), TEXT("c:\\e\\rare.exe")));
    EXPECT_EQ(ActionManager().Actions().At(1).name, TEXT("HEU_COBRA"));
    EXPECT_EQ(LastProgress().addedCount, 2u);

    const SeenFeedback feedback = m_feedback.At(0);
    EXPECT_EQ(feedback.schema, 18u);
    EXPECT_EQ(feedback.name, "COBRA_001");
    EXPECT_EQ(feedback.file, TEXT("C:\\e\\Rare.exe"));
    const std::string file = "\x0A\x0D"s + "C:\\e\\Rare.exe" + "\x10\xAC\x02" + "\x1A\x14" + std::string(20, 's') +
                             "\x20\x04" + "\x28\x01" + "\x32\x04" + "Acme";
    const std::string detection = "\x08\x05"s + "\x12\x0B" + "Test_Marker" + "\x1A\x10" + "\\\\?\\C:\\d\\bad.exe" +
                                  "\x22\x14" + std::string(20, 'b');
    const std::string versions = "\x08\x06\x10\x06\x18\xF9\x34\x20\x00"s;
    EXPECT_EQ(feedback.bytes, "\x0A\x78"s + "\x0A\x32" + file + "\x12\x37" + detection + "\x1A\x09" + versions);

    EXPECT_EQ(Scan(Task()), Status{0xE0FF000F}) << "The detection has been used up.";
}

TEST_F(CobraScan, WindowsIncludeTheirEndsAndPassingTheLastOneIsASuccess) {
    Land(TEXT("C:\\clock-unset"), -1);
    Land(TEXT("C:\\early"), T - 121);
    Land(TEXT("C:\\first"), T - 120);
    Land(TEXT("C:\\still-open"), T, USN_REASON_DATA_EXTEND);
    Land(TEXT("C:\\notes.txt"), T);
    Land(TEXT("C:\\gone"), T);
    Land(TEXT("C:\\last"), T + 120);
    Land(TEXT("C:\\between"), T + 121);
    Land(TEXT("C:\\passed"), T);
    Land(TEXT("C:\\second"), T + 1000);
    Land(TEXT("C:\\late"), T + 1121);
    Land(TEXT("C:\\unread"), T + 1000);
    remove(HostPathOf(TEXT("C:\\gone")));
    m_census[TEXT("c:\\second")] = {.rating = 2};
    StartModule();
    QueueDetection(T + 1000, TEXT("Later"));
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), Status{0x20FF0000});
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\first"), TEXT("c:\\last"), TEXT("c:\\second")));
    EXPECT_EQ(LastProgress().objectCount, 3u);
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x12\x05Later"));
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x28\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x12"));
}

TEST_F(CobraScan, OnlyAFileWhoseScanFailedIsTriedAgain) {
    m_census[TEXT("c:\\unrated")] = {.rating = 0};
    m_census[TEXT("c:\\failed")] = {.status = OXEL_ERR_FAIL};
    for (const WCHAR* path : {TEXT("C:\\unrated"), TEXT("C:\\failed"), TEXT("C:\\unrated"), TEXT("C:\\failed")}) {
        Land(path, T);
    }
    StartModule();
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\unrated"), TEXT("c:\\failed"), TEXT("c:\\failed")));
}

TEST_F(CobraScan, FileThatCouldNotBeReadIsNotJudgedUntilItCanBe) {
    for (int record = 0; record < 3; ++record) {
        Land(TEXT("C:\\busy"), T);
    }
    m_census[TEXT("c:\\busy")] = {.rating = 2};
    std::vector<std::uint32_t> asked;
    SystemInfo().On<SiFileStatRequest, SiFileStat>(0x23200004, [&](auto& in, auto& out) {
        asked.push_back(in.fields.Bits());
        if (std::ranges::count(asked, asked.back()) == 1) {
            return OXEL_ERR_FAIL;  // The first query for its kind, and the first for its hashes.
        }
        out.isPe = 1;
        out.md5.fill('m');
        out.sha1.fill('s');
        return OXEL_SUCCESS;
    });
    StartModule();
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    EXPECT_THAT(asked, ElementsAre(4, 4, 3, 4, 3));
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\busy")));
    EXPECT_THAT(ActedOn(), ElementsAre(TEXT("c:\\busy")));
}

TEST_F(CobraScan, FailedDriveIsReportedAndTheOtherFixedOnesAreStillRead) {
    OXEL_NEEDS_STANDIN("an injected fault and a scripted drive");
    MapDrive(TEXT('D'), "stick", DRIVE_REMOVABLE);
    MapDrive(TEXT('E'), "disk");
    for (const WCHAR* path : {TEXT("C:\\a"), TEXT("D:\\a"), TEXT("E:\\a")}) {
        Land(path, T);
    }
    StartModule();

    const std::pair<const char*, Status> cases[] = {{"CreateFileW", Status{0xE0FF0008}},
                                                    {"FSCTL_QUERY_USN_JOURNAL", Status{0xE0FF000A}},
                                                    {"FSCTL_READ_USN_JOURNAL", Status{0xE0FF0001}}};
    for (const auto& [call, status] : cases) {
        const standin::ScopedFault fault(call, ERROR_ACCESS_DENIED, {.times = 1});
        m_queries.Clear();
        QueueDetection(T);
        EXPECT_EQ(Scan(Task()), status) << call;
        EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("e:\\a"))) << call;
    }
}

TEST_F(CobraScan, StoppedScanIsNoSuccess) {
    Land(TEXT("C:\\a"), T);
    Land(TEXT("C:\\b"), T);
    m_duringQuery = [](WStringView) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); };
    StartModule();
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), Status{0xE0FF0001});
    EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("c:\\a")));
}

TEST_F(CobraScan, SimultaneousScansKeepTheirOwnDetections) {
    Land(TEXT("C:\\held"), T);
    Land(TEXT("C:\\next"), T + 1);
    Land(TEXT("C:\\other"), T + 1000);
    m_census[TEXT("c:\\next")] = m_census[TEXT("c:\\other")] = {.rating = 2};
    Checkpoint held;
    m_duringQuery = [&](WStringView path) {
        if (path == TEXT("c:\\held")) {
            held.Pass();
        }
    };
    StartModule();

    QueueDetection(T, TEXT("First"));
    ScanTask task = Task();
    BackgroundScan first(task);
    ASSERT_TRUE(held.WaitForArrival());
    QueueDetection(T + 1000, TEXT("Second"));
    EXPECT_EQ(Scan(Task("99999999-2222-3333-4444-555555555555")), OXEL_SUCCESS);
    held.Open();
    EXPECT_EQ(first.Result(), OXEL_SUCCESS);

    EXPECT_THAT(ActedOn(), ElementsAre(TEXT("c:\\other"), TEXT("c:\\next")));
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("Second"));
    EXPECT_THAT(m_feedback.At(1).bytes, HasSubstr("First"));
    EXPECT_EQ(ActionManager().Actions().At(1).trackingId, TRACKING_ID);
}

}  // namespace
}  // namespace oxel::test
