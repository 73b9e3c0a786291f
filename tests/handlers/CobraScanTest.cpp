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

/// A length-delimited field of the feedback's wire form: its key, the length as a varint, the bytes.
std::string Delimited(char key, std::string_view bytes) {
    std::string field(1, key);
    // The length goes out in groups of seven bits, lowest first, with 0x80 on each byte that has
    // another behind it. 300 becomes 0xAC 0x02: 300 & 0x7F is 0x2C, and 300 >> 7 is 2. The test
    // stands inside the loop so that a length of 0 still gives one byte.
    for (std::size_t length = bytes.size();; length >>= 7) {
        field.push_back(static_cast<char>(length < 0x80 ? length : (length & 0x7F) | 0x80));
        if (length < 0x80) {
            break;
        }
    }
    return field.append(bytes);
}

/// As the feedback narrows a path: the low byte of each unit.
std::string Narrowed(WStringView path) {
    std::string narrow;
    for (const WCHAR unit : path) {
        narrow.push_back(static_cast<char>(unit & 0xFF));
    }
    return narrow;
}

/// Needs no journal, so it runs on Windows too: until a detection is queued there is nothing to look beside.
using CobraScanWithoutDetections = CensusFixture;

TEST_F(CobraScanWithoutDetections, FindsNothingToLookBeside) {
    StartModule();
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Cobra, TRACKING_ID)), Status{0xE0FF000F});
    EXPECT_THAT(m_queries.All(), IsEmpty());
    EXPECT_THAT(ActionManager().Actions().All(), IsEmpty());
}

TEST_F(CobraScan, DetectionLeadsToTheRareProgramThatLandedBesideIt) {
    const WString detected = Own(TEXT("d\\bad.exe"));
    // It lies outside the folder that is scanned below, so the journal is the one way to find it.
    const WString rare = Own(TEXT("e\\Rare.exe"));
    AddFile(detected, MARKER);
    Land(rare, std::time(nullptr));
    m_census[Folded(rare)] = {.rating = -1, .prevalence = 4};
    SignEverything(TEXT("Acme"));
    // The detection's hash consists of 'b' and the file's of 's', so a mix-up of the two shows in
    // the feedback.
    SystemInfo().On<SiFileHashRequest, SiFileHash>(CMD_SI_QUERY_FILE_HASH, [](auto&, auto& hash) {
        hash.sha1.fill('b');
        return OXEL_SUCCESS;
    });
    StartModule();
    g_ullInstallTime = 1;

    // One request with two parts: the path scan finds the detection, the flag has it collected,
    // and the Cobra part then looks beside it.
    ScanTask task = ScanTask::ManualPath(Own(TEXT("d")));
    task.Add(ScanType::Cobra);
    task.request.uiScanFlags.Set(ScanFlag::CollectCobraTargets);
    EXPECT_EQ(Scan(task), Status{0x20FF0000});
    EXPECT_THAT(ActedOn(), ElementsAre(detected, Folded(rare)));
    EXPECT_EQ(ActionManager().Actions().At(1).name, TEXT("HEU_COBRA"));
    EXPECT_EQ(LastProgress().addedCount, 2u);

    const SeenFeedback feedback = m_feedback.At(0);
    EXPECT_EQ(feedback.schema, 18u);
    EXPECT_EQ(feedback.name, "COBRA_001");
    EXPECT_EQ(feedback.file, rare);
    const std::string file = Delimited('\x0A', Narrowed(rare)) + "\x10\xAC\x02" +
                             Delimited('\x1A', std::string(20, 's')) + "\x20\x04" + "\x28\x01" +
                             Delimited('\x32', "Acme");
    const std::string detection = "\x08\x05"s + Delimited('\x12', "Test_Marker") +
                                  Delimited('\x1A', "\\\\?\\" + Narrowed(detected)) +
                                  Delimited('\x22', std::string(20, 'b'));
    // The s suffix is needed for the zero at the end, which would be cut off a plain literal.
    const std::string versions = "\x08\x06\x10\x06\x18\xF9\x34\x20\x00"s;
    // The file, the detection and the versions are fields 1, 2 and 3 of a message that is itself
    // wrapped in a field 1.
    EXPECT_EQ(feedback.bytes,
              Delimited('\x0A', Delimited('\x0A', file) + Delimited('\x12', detection) + Delimited('\x1A', versions)));

    EXPECT_EQ(Scan(Task()), Status{0xE0FF000F}) << "The detection has been used up.";
}

TEST_F(CobraScan, WindowsIncludeTheirEndsAndPassingTheLastOneIsASuccess) {
    // The records are read in the order in which they land. The window of a detection reaches 120
    // seconds to either side: T - 120 and T + 120 are asked about, T - 121 and T + 121 are not. A
    // record behind a window closes it, so "passed" comes too late although its time is T. In the
    // same way "late" ends the reading, and "unread" is not reached.
    Land(Own(TEXT("clock-unset")), -1);
    Land(Own(TEXT("early")), T - 121);
    Land(Own(TEXT("first")), T - 120);
    Land(Own(TEXT("still-open")), T, USN_REASON_DATA_EXTEND);
    Land(Own(TEXT("notes.txt")), T);
    Land(Own(TEXT("gone")), T);
    Land(Own(TEXT("last")), T + 120);
    Land(Own(TEXT("between")), T + 121);
    Land(Own(TEXT("passed")), T);
    Land(Own(TEXT("second")), T + 1000);
    Land(Own(TEXT("late")), T + 1121);
    Land(Own(TEXT("unread")), T + 1000);
    remove(HostPathOf(Own(TEXT("gone"))));
    m_census[Asked(TEXT("second"))] = {.rating = 2};
    StartModule();
    // The later detection is queued first, so the windows have to be put in order of time before
    // the journal is read.
    QueueDetection(T + 1000, TEXT("Later"));
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), Status{0x20FF0000});
    EXPECT_THAT(m_queries.All(), ElementsAre(Asked(TEXT("first")), Asked(TEXT("last")), Asked(TEXT("second"))));
    EXPECT_EQ(LastProgress().objectCount, 3u);
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x12\x05Later"));
    // This is -1 as a varint: it is widened to 64 bits and takes ten bytes, nine of 0xFF and a
    // last 0x01. The 0x12 behind it begins the detection.
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("\x28\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x12"));
}

TEST_F(CobraScan, OnlyAFileWhoseScanFailedIsTriedAgain) {
    m_census[Asked(TEXT("unrated"))] = {.rating = 0};
    m_census[Asked(TEXT("failed"))] = {.status = OXEL_ERR_FAIL};
    for (const WCHAR* name : {TEXT("unrated"), TEXT("failed"), TEXT("unrated"), TEXT("failed")}) {
        Land(Own(name), T);
    }
    StartModule();
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), OXEL_SUCCESS);
    // Rating 0 is an answer, so the second record of "unrated" is passed over, while the failed
    // query is repeated. The failures do not change the result of the scan.
    EXPECT_THAT(m_queries.All(), ElementsAre(Asked(TEXT("unrated")), Asked(TEXT("failed")), Asked(TEXT("failed"))));
}

TEST_F(CobraScan, FileThatCouldNotBeReadIsNotJudgedUntilItCanBe) {
    for (int record = 0; record < 3; ++record) {
        Land(Own(TEXT("busy")), T);
    }
    m_census[Asked(TEXT("busy"))] = {.rating = 2};
    std::vector<std::uint32_t> asked;
    SystemInfo().On<SiFileStatRequest, SiFileStat>(0x23200004, [&](auto& in, auto& out) {
        asked.push_back(in.fields.Bits());
        // The query was added just before, so a count of 1 means that these fields are asked for
        // the first time.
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
    // The first record fails at the kind (4). The second gets the kind and fails at the hashes
    // (3). The third gets both, and only then is the census asked, once.
    EXPECT_THAT(asked, ElementsAre(4, 4, 3, 4, 3));
    EXPECT_THAT(m_queries.All(), ElementsAre(Asked(TEXT("busy"))));
    EXPECT_THAT(ActedOn(), ElementsAre(Asked(TEXT("busy"))));
}

TEST_F(CobraScan, FailedDriveIsReportedAndTheOtherFixedOnesAreStillRead) {
    OXEL_NEEDS_STANDIN("an injected fault and a scripted drive");
    // The removable drive is not read at all, so its file must not turn up in the queries.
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
        // The fault strikes once and so hits C:, the first drive. E: is read without trouble, yet
        // the error of C: remains the result.
        const standin::ScopedFault fault(call, ERROR_ACCESS_DENIED, {.times = 1});
        m_queries.Clear();
        // A scan uses up its detections, so each round needs a new one.
        QueueDetection(T);
        EXPECT_EQ(Scan(Task()), status) << call;
        EXPECT_THAT(m_queries.All(), ElementsAre(TEXT("e:\\a"))) << call;
    }
}

TEST_F(CobraScan, StoppedScanIsNoSuccess) {
    Land(Own(TEXT("a")), T);
    Land(Own(TEXT("b")), T);
    // The stop comes during the query for "a", so "b" is not asked about any more.
    m_duringQuery = [](WStringView) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); };
    StartModule();
    QueueDetection(T);

    EXPECT_EQ(Scan(Task()), Status{0xE0FF0001});
    EXPECT_THAT(m_queries.All(), ElementsAre(Asked(TEXT("a"))));
}

TEST_F(CobraScan, SimultaneousScansKeepTheirOwnDetections) {
    Land(Own(TEXT("held")), T);
    Land(Own(TEXT("next")), T + 1);
    Land(Own(TEXT("other")), T + 1000);
    m_census[Asked(TEXT("next"))] = m_census[Asked(TEXT("other"))] = {.rating = 2};
    Checkpoint held;
    // Holds the first scan in the middle of its journal. Other paths go straight through, so the
    // second scan can finish meanwhile.
    m_duringQuery = [&](WStringView path) {
        if (path == Asked(TEXT("held"))) {
            held.Pass();
        }
    };
    StartModule();

    QueueDetection(T, TEXT("First"));
    // Declared ahead of the background scan, which uses it until it has ended.
    ScanTask task = Task();
    BackgroundScan first(task);
    // The first scan has taken its detection once it stands here. Queuing the second one earlier
    // could hand both to the same scan.
    ASSERT_TRUE(held.WaitForArrival());
    QueueDetection(T + 1000, TEXT("Second"));
    EXPECT_EQ(Scan(Task("99999999-2222-3333-4444-555555555555")), OXEL_SUCCESS);
    held.Open();
    EXPECT_EQ(first.Result(), OXEL_SUCCESS);

    // The second scan acts first, on its own window. The first one then goes on to "next" and
    // still reports its own detection and tracking ID.
    EXPECT_THAT(ActedOn(), ElementsAre(Asked(TEXT("other")), Asked(TEXT("next"))));
    EXPECT_THAT(m_feedback.At(0).bytes, HasSubstr("Second"));
    EXPECT_THAT(m_feedback.At(1).bytes, HasSubstr("First"));
    EXPECT_EQ(ActionManager().Actions().At(1).trackingId, TRACKING_ID);
}

}  // namespace
}  // namespace oxel::test
