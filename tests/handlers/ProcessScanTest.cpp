/*
 * Scans the files behind processes, as main images, modules and command line files, and checks
 * which paths reach the engine and which are passed over. A test lists the files in order, creates
 * them on disk with MakeFile, starts the module and calls Scan with a manual task. The engine's
 * record of scans grows through a whole test, so the expectations after a second Scan also hold
 * the paths of the first.
 */
#include "standin/portable/Text.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/PathListMessage.h"
#include "support/StandinOnly.h"
#include "support/TestFiles.h"
#include "support/handlers/ProcessFixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ProcessScan : public ProcessFixture {
protected:
    static ScanTask Manual() { return ScanTask::Manual(ScanType::Process); }

    void ListCommandLineFile(WStringView path) {
        Json::Value item;
        item["FilePath"] = ToJsonText(path);
        Enumerate("cmdlinefile", m_hostImage, item);
    }

    void MapRemoteDrive() {
        create_directory(TestFolder() / "remote");
        // Puts a local folder behind drive N and reports it as remote; files on N: can be made
        // only after this call.
        standin::MapDrive(TEXT('N'), TestFolder() / "remote", {.type = DRIVE_REMOTE});
    }

    /// A path in the test's own folder.
    WString Own(WStringView path) const { return Root() + WString(path); }

    /// As the engine was given them.
    std::vector<WString> ExactPaths() {
        std::vector<WString> paths;
        std::ranges::transform(Engine().Scans().All(), std::back_inserter(paths), &SeenScan::path);
        return paths;
    }
};

TEST_F(ProcessScan, ScansModulesAndCommandLineFilesAndActsOnADetection) {
    ListModule(MakeFile(m_hostImage), 0);
    ListModule(MakeFile(Own(TEXT("bin\\plugin.dll")), MARKER));
    ListCommandLineFile(MakeFile(Own(TEXT("data\\script.js"))));
    auto& processes = ActionManager().Record<KoraActionRequest>(
        NOTIFY_ID_DO_ACTION, [](auto& action) { return WString(action.records->resource.pwszProcessImagePath); });
    StartModule();

    EXPECT_EQ(Scan(Manual()), Status{0x20FF0000});
    EXPECT_THAT(ExactPaths(), ElementsAre(m_hostImage, Own(TEXT("bin\\plugin.dll")), Own(TEXT("data\\script.js"))));
    const std::vector<CommandId> commands = Engine().Commands();
    // Only the first four commands are pinned, as those of the three scans follow. The span refers
    // to the vector, hence the named copy.
    EXPECT_THAT(std::span(commands).first(4), ElementsAre(0x20F00001, 0x20F00201, 0x20F00205, 0x20F00202));
    const KoraScanFileRequest request = Engine().Scans().At(0).request;
    EXPECT_EQ(request.lfaMode.Bits(), 16u);
    EXPECT_EQ(request.flags.Bits(), 2u);
    EXPECT_NE(request.bufferSize, 0u);

    ASSERT_EQ(ActionManager().Actions().Size(), 1u);
    const SeenAction action = ActionManager().Actions().At(0);
    EXPECT_EQ(action.path, Own(TEXT("bin\\plugin.dll")));
    EXPECT_EQ(action.record.resource.nType, ResourceType::Process);
    EXPECT_EQ(action.record.nSubjectProcessId, NO_PROCESS);
    // The detected file is the plugin, but the process image is that of its host.
    EXPECT_THAT(processes.All(), ElementsAre(m_hostImage));
    EXPECT_EQ(LastProgress().scannedCount, 3u);
    EXPECT_EQ(LastProgress().addedCount, 1u);
}

TEST_F(ProcessScan, OnlyMainImagesAndCommandLineFilesAreNormalized) {
    MakeFile(Own(TEXT("bin\\a.exe")));
    ListModule(TEXT("\\??\\") + Own(TEXT("bin\\a.exe")), 0);
    ListModule(TEXT("\\\\?\\") + Own(TEXT("bin\\a.exe")), 3);
    ListCommandLineFile(TEXT("\"") + Own(TEXT("bin\\a.exe")) + TEXT("\""));
    ListModule(TEXT("\\\\?\\UNC\\srv\\share\\f"), 0);
    ListCommandLineFile(TEXT("\"\\??\\UNC\\srv\\share\\g\""));
    auto& asked = Script(ID_INTERFACE_COMMON_SCAN_CACHE).Record<const WCHAR>(0x23500001, [](const WCHAR& path) {
        return WString(&path);
    });
    StartModule();

    std::ignore = Scan(Manual());  // there is no such server
    EXPECT_THAT(asked.All(),
                ElementsAre(Own(TEXT("bin\\a.exe")), TEXT("\\\\?\\") + Own(TEXT("bin\\a.exe")), Own(TEXT("bin\\a.exe")),
                            TEXT("\\\\srv\\share\\f"), TEXT("\\\\srv\\share\\g")));
}

TEST_F(ProcessScan, PassesOverBadExcludedCachedAndRemoteFiles) {
    OXEL_NEEDS_STANDIN("a scripted network drive and an injected fault");
    MapRemoteDrive();
    Config().Set(OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, PathListMessage({Own(TEXT("trusted"))}));
    Config().Set(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, false);
    ListModule(TEXT(""));
    Enumerate("folder", m_hostImage);
    // The prefix does not get the file past the exclusion, which is set without it.
    ListModule(TEXT("\\\\?\\") + MakeFile(Own(TEXT("trusted\\a.dll"))));
    ListModule(MakeFile(Own(TEXT("bin\\cached.dll"))));
    ListModule(MakeFile(TEXT("N:\\remote.dll")));
    ListModule(MakeFile(m_cleanImage));
    Cache(Own(TEXT("bin\\cached.dll")));
    StartModule();

    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    EXPECT_THAT(ExactPaths(), ElementsAre(m_cleanImage));
    EXPECT_TRUE(Log().Contains("== process or module name is null or empty string!", 5));
    EXPECT_TRUE(Log().Contains("== invalid enum type ! uiEnumTypeId: 0x3", 5));

    // A file is not taken for a remote one on a guess.
    const standin::ScopedFault fault("GetVolumePathNameW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    // The first of the three paths comes from the scan before; with the volume lookup failing, the
    // remote file is scanned in spite of the setting.
    EXPECT_THAT(ExactPaths(), ElementsAre(m_cleanImage, TEXT("N:\\remote.dll"), m_cleanImage));
}

TEST_F(ProcessScan, QuickScanRepeatsOnlyAFileWhoseScanFailed) {
    Engine().Mark("broken", {.status = OXEL_KORA_READ_ERR});
    ListModule(MakeFile(Own(TEXT("bin\\broken.dll"))));
    ListModule(Own(TEXT("bin\\broken.dll")));
    ListModule(MakeFile(Own(TEXT("bin\\a.dll"))));
    // The same file as the entry before, written with a prefix and in other case; a quick scan
    // must take it for a repeat.
    ListModule(TEXT("\\\\?\\") + Own(TEXT("BIN\\A.DLL")));
    StartModule();

    ScanTask task = Manual();
    task.request.mode = ManualScanMode::Quick;
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_THAT(ExactPaths(),
                ElementsAre(Own(TEXT("bin\\broken.dll")), Own(TEXT("bin\\broken.dll")), Own(TEXT("bin\\a.dll"))));
    EXPECT_EQ(Scan(Manual()), OXEL_SUCCESS);
    // The quick scan made 3 scans, broken.dll twice and a.dll once; the normal one scans all 4
    // entries, repeats included.
    EXPECT_EQ(Engine().Scans().Size(), 3u + 4u);
}

TEST_F(ProcessScan, RemoteFileIsReadAsTheCaller) {
    OXEL_NEEDS_STANDIN("a scripted network drive");
    MapRemoteDrive();
    Config().Set(OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, true);
    ListModule(MakeFile(TEXT("N:\\remote.dll")));
    ListModule(MakeFile(m_cleanImage));
    StartModule();

    ScanTask task = Manual();
    // The caller's ids come from these two message fields: 11 must turn up as the process and 22
    // as the thread the file is read as.
    task.task.message.PutUInt32(0x20A60, 11);
    task.task.message.PutUInt32(0x20AF8, 22);
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(Engine().Scans().At(0).as, (standin::Requester{.threadId = 22, .processId = 11}));
    // 6 is the 2 seen for a local file in the first test with 4 added.
    EXPECT_EQ(Engine().Scans().At(0).request.flags.Bits(), 6u);
    EXPECT_EQ(Engine().Scans().At(1).as, std::nullopt);
}

TEST_F(ProcessScan, ReturnsTheFailureOfItsLastFileOrOfWhatItNeeds) {
    // Listed but not yet created, so the file is missing and the engine is not given it.
    ListModule(m_cleanImage);
    StartModule();
    EXPECT_EQ(Scan(Manual()), Status{0xE0FF0008});
    EXPECT_THAT(ExactPaths(), IsEmpty());

    MakeFile(m_cleanImage);
    Engine().Mark("clean", {.status = OXEL_KORA_READ_ERR});
    EXPECT_EQ(Scan(Manual()), OXEL_KORA_READ_ERR);
    Engine().Mark("clean", {.callFailure = OXEL_ERR_FAIL});
    EXPECT_EQ(Scan(Manual()), OXEL_ERR_FAIL);

    Organizer()->Remove(ID_INTERFACE_ENUM);
    EXPECT_EQ(Scan(Manual()), Status{0xE0FF000F});
    // Each fault is added to the ones before it and its own status wins, so the engine interface
    // is needed first, then its context, then the enumeration.
    Engine().Answer(CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, OXEL_KORA_PARAM_ERR);
    EXPECT_EQ(Scan(Manual()), OXEL_KORA_PARAM_ERR);
    Organizer()->Remove(ID_INTERFACE_KORA_ENGINE);
    EXPECT_EQ(Scan(Manual()), Status{0xE0FF0010});
}

TEST_F(ProcessScan, EveryTenthObjectIsAStepOfProgress) {
    for (int index = 0; index < 12; ++index) {
        ListModule(MakeFile(Own(portable::ToUtf16("bin\\" + std::to_string(index)))));
    }
    // Runs inside Scan, ahead of the twelfth file, because progress must be seen while the scan
    // goes on. Index 10 is the eleventh file, so ten objects lie behind it when its path is
    // reported.
    Engine().BeforeEachScan([this](const SeenScan& scan) {
        if (scan.path == Own(TEXT("bin\\11"))) {
            EXPECT_TRUE(WaitForProgress(Own(TEXT("bin\\10"))));
            EXPECT_EQ(LastProgress().progress, 2);
        }
    });
    StartModule();
    ScanTask task = Manual();
    task.Item().progressUpperBound = 5000;
    EXPECT_EQ(Scan(task), OXEL_SUCCESS);
    EXPECT_EQ(Engine().Scans().Size(), 12u);
}

TEST_F(ProcessScan, OfflineRescanHasNoProgressAndIsScannedAllTheSame) {
    ListModule(MakeFile(m_markedImage));
    StartModule();
    EXPECT_EQ(Scan(ScanTask::Manual(ScanType::Process, OFFLINE_RESCAN_TRACKING_ID)), OXEL_SUCCESS);
    EXPECT_EQ(ActionManager().Actions().Size(), 1u);
}

TEST_F(ProcessScan, StopReachesTheEngineAndEndsTheEnumeration) {
    ListModule(MakeFile(m_cleanImage));
    ListModule(MakeFile(m_markedImage));
    ListModule(MakeFile(m_hostImage));
    StopDuringFirstScan();
    StartModule();

    EXPECT_EQ(Scan(Manual()), Status{0x20180015});
    EXPECT_THAT(ExactPaths(), ElementsAre(m_cleanImage));
    // Two lines for three files: the enumeration calls back for the second, where the stop takes
    // effect, and does not reach the third.
    EXPECT_EQ(Log().Count("EnumProcessCB(): == process name:"), 2u);
    EXPECT_EQ(Engine().Count(CMD_KORA_ENG_STOP_SCAN), 1u);
    EXPECT_EQ(LastProgress().returnCode, Status{0x20180015});
}

}  // namespace
}  // namespace oxel::test
