// A manual scan whose files are scanned by a pool of workers.
#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "standin/portable/Text.h"
#include "standin/windows/Drives.h"
#include "standin/windows/Faults.h"
#include "support/ScanFixture.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/volume/DriveInfo.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

constexpr Status STOPPED{0x20180015};

class MultithreadScanTest : public ScanFixture {
protected:
    /// The files go to the workers in the order of their listing, each at once.
    MultithreadScanTest() {
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_ENABLE, true);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, 0u);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_SIZE, 64u);
        UsePool(1, 2);
    }

    void UsePool(std::uint32_t threads, std::uint32_t buffers) {
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_THREAD_NUMBER, threads);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_BUFFER_COUNT, buffers);
    }

    WString FileNumber(int number) const { return m_folder + portable::ToUtf16('\\' + std::to_string(number)); }

    /// Every tenth is marked.
    void AddFiles(int count) {
        for (int number = 0; number < count; ++number) {
            AddFile(FileNumber(number), number % 10 == 9 ? MARKER : "clean");
        }
    }

    Status ScanFolder() const { return Scan(ScanTask::ManualPath(m_folder)); }

    const WString m_folder = Root() + TEXT("data");
};

class AnyNumberOfThreads : public MultithreadScanTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    AnyNumberOfThreads() {
        UsePool(GetParam(), 20);
        Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, 16u);
        AddFiles(60);
    }
};
INSTANTIATE_TEST_SUITE_P(, AnyNumberOfThreads, testing::Values(1, 4, 16));

TEST_P(AnyNumberOfThreads, FindsAndCountsTheSameThroughPauses) {
    Recording<bool> pauses;
    Engine().BeforeEachScan([&](const SeenScan& scan) {
        if (scan.path.ends_with(TEXT("\\30"))) {
            EXPECT_EQ(PauseScan(), OXEL_SUCCESS);
            pauses.Add(true);
        }
    });
    StartModule();
    ScanTask task = ScanTask::ManualPath(m_folder);
    BackgroundScan scan(task);
    ASSERT_TRUE(pauses.WaitFor());
    std::ignore = ResumeScan();  // The scan is over already if that file was among its last.

    EXPECT_EQ(scan.Result(), OXEL_SUCCESS);

    std::set<WString> detected;
    for (const SeenAction& action : ActionManager().Actions().All()) {
        detected.insert(action.path);
    }
    EXPECT_EQ(detected, (std::set{FileNumber(9), FileNumber(19), FileNumber(29), FileNumber(39), FileNumber(49),
                                  FileNumber(59)}));
    EXPECT_EQ(Engine().Scans().Size(), 60u);
    EXPECT_EQ(LastProgress().countedFiles, 60u);
    EXPECT_EQ(LastProgress().addedCount, 6u);

    std::map<KoraContext, DWORD> owners;
    for (const SeenScan& seen : Engine().Scans().All()) {
        EXPECT_EQ(owners.emplace(seen.context, seen.threadId).first->second, seen.threadId);
    }
    EXPECT_EQ(Engine().ContextOptions().Size(), owners.size() + 1) << "One for each worker, and the scan's own.";
}

TEST_P(AnyNumberOfThreads, StopAtAnyFileLosesNoCountAndIsNoSuccessWhileFilesAreLeft) {
    std::atomic<int> scansUntilStop = 0;
    Engine().BeforeEachScan([&](const SeenScan&) {
        if (--scansUntilStop == 0) {
            EXPECT_EQ(StopScan(), OXEL_SUCCESS);
        }
    });
    StartModule();
    for (const int stopAt : {1, 15, 16, 17, 48, 59, 60}) {
        SCOPED_TRACE(stopAt);
        scansUntilStop = stopAt;
        const Status status = ScanFolder();

        const int scanned = stopAt - scansUntilStop;
        EXPECT_EQ(LastProgress().countedFiles, static_cast<std::uint64_t>(scanned));
        EXPECT_EQ(status, scanned < 60 ? STOPPED : OXEL_SUCCESS);
    }
}

TEST_F(MultithreadScanTest, StopAfterTheLastFileWasHandedOverStillCountsAsAStop) {
    AddFiles(2);
    Checkpoint walked;
    Enumeration().AfterEachRequest([&] { walked.Open(); });
    Engine().BeforeEachScan([&](const SeenScan&) {
        walked.Pass();
        EXPECT_EQ(StopScan(), OXEL_SUCCESS);
    });
    StartModule();

    EXPECT_EQ(ScanFolder(), STOPPED);

    EXPECT_EQ(Engine().Scans().Size(), 1u);
    EXPECT_TRUE(Log().Contains("manual scan is stopped. drop this scan file. file:", 3));
}

TEST_F(MultithreadScanTest, StopThatReachesAWorkerInsideTheEngineIsAStop) {
    Engine().Mark("clean", {.status = Status{0xA00F0001}});
    AddFiles(1);
    Engine().BeforeEachScan([](const SeenScan&) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); });
    StartModule();

    EXPECT_EQ(ScanFolder(), STOPPED);
    EXPECT_EQ(LastProgress().returnCode, STOPPED);
}

TEST_F(MultithreadScanTest, EngineBreakEndsEveryQueuedFile) {
    Engine().Mark("clean", {.status = Status{0xA00F0001}});
    AddFiles(8);
    StartModule();

    EXPECT_EQ(ScanFolder(), Status{0xA00F0001});

    EXPECT_EQ(Engine().Scans().Size(), 1u);
}

TEST_F(MultithreadScanTest, BufferHoldsTheWholeFileAndNothingOfAnEarlierOne) {
    const std::string full = std::string(58, 'x') + std::string(MARKER);
    const std::string contents[] = {full, full, "a", "b", std::string(65, 'y'), "", "short read"};
    for (int number = 0; number < 7; ++number) {
        AddFile(FileNumber(number), contents[number]);
    }
    // The last file was twice as long when its size was asked for.
    Script(ID_INTERFACE_LFA).On(CMD_LFA_GET_FUNCTION_TABLE, [](void*, void* out) {
        auto& table = *static_cast<LfaFunctionTable*>(out) = standin::RawFileAccess::Table();
        table.pfZwQueryInformationFileW = [](HANDLE file, void* record, std::uint32_t size, std::uint32_t kind) {
            const BOOL answered = standin::RawFileAccess::Table().pfZwQueryInformationFileW(file, record, size, kind);
            auto* sizes = static_cast<LfaStandardInformation*>(record);
            if (kind == LfaStandardInformation::CLASS && sizes->endOfFile == 10) {
                sizes->endOfFile = 20;
            }
            return answered;
        };
        return OXEL_SUCCESS;
    });
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    for (int number = 0; number < 7; ++number) {
        const SeenScan scan = Engine().Scans().At(number);
        EXPECT_EQ(scan.content, contents[number]);
        EXPECT_EQ(scan.request.flags.Has(KoraScanFlag::BufferHoldsFile), number < 4) << number;
        EXPECT_EQ(scan.request.bufferSize, number < 4 ? 64u : 0u) << number;
    }
    EXPECT_EQ(ActionManager().Actions().Size(), 2u);
}

TEST_F(MultithreadScanTest, BufferThatCouldNotBeAllocatedIsPassedOverAndItsFilesAreReadByTheEngine) {
    AddFiles(4);
    StartModule();
    const standin::ScopedFault fault("VirtualAlloc", ERROR_NOT_ENOUGH_MEMORY, {.times = 1});

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    ASSERT_EQ(fault.Hits(), 1u);
    ASSERT_EQ(Engine().Scans().Size(), 4u);
    for (int number = 0; number < 4; ++number) {
        EXPECT_EQ(Engine().Scans().At(number).content, "clean") << number;
    }
    // The first buffer is the one that failed; the search for a free one begins behind it the next time.
    EXPECT_EQ(Engine().Scans().At(0).request.bufferSize, 0u);
    EXPECT_EQ(Engine().Scans().At(1).request.bufferSize, 64u);
    EXPECT_EQ(Engine().Scans().At(2).request.bufferSize, 0u);
}

TEST_F(MultithreadScanTest, FileThatAnotherHoldsIsDeferredByItsPath) {
    Config().Set(OXEL_CFG_SCMGR_DEFER_SCAN_ENABLE, true);
    AddFiles(2);
    auto& deferred = Script(ID_INTERFACE_REALTIME_FLOW).Record<TaskRecord>(24133, [](const TaskRecord& task) {
        return WString(task.message.WStringOrEmpty(0x20BBE));
    });
    StartModule();
    // Held without sharing, by a holder whose lock the lock-breaking open cannot break either. On Windows the
    // lock-breaking open has no driver behind it, and a real holder refuses it as it refuses the ordinary one.
    std::optional<standin::ScopedFault> held;
    std::optional<standin::ScopedFault> unbroken;
    ScopedHandle holder;
    if (HasStandin()) {
        held.emplace("CreateFileW", ERROR_SHARING_VIOLATION, standin::FaultFilter{.subject = TEXT("data\\1")});
        unbroken.emplace("OpenDespiteSharing", ERROR_SHARING_VIOLATION,
                         standin::FaultFilter{.subject = TEXT("data\\1")});
    } else {
        holder = ScopedHandle(CreateFileW(FileNumber(1).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
    }

    std::ignore = ScanFolder();

    EXPECT_THAT(deferred.All(), ElementsAre(FileNumber(1)));
    EXPECT_FALSE(Log().Contains("(NULL)"));
}

TEST_F(MultithreadScanTest, CleanedFileIsReadAgainFromTheDisk) {
    AddFile(FileNumber(0), MARKER);
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().At(0).request.flags.Bits(), 0xAu);
    EXPECT_EQ(Engine().Scans().At(1).request.flags.Bits(), 0x2u);
}

TEST_F(MultithreadScanTest, FileIsReadAgainFromTheDiskAfterASystemClean) {
    AddFile(FileNumber(0), MARKER);
    Engine().Mark("marked", {.detection = TEXT("Active"), .minorTypes = {TEXT("SystemClean")}, .cleanError = -97});
    ActionManager().Decide(ActionCode::Clean);
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().At(1).request.flags.Bits(), 0x2u);
}

TEST_F(MultithreadScanTest, FailureOfTheLastFileIsTheResultAsOnOneThread) {
    UsePool(4, 8);
    AddFile(FileNumber(0), "broken");
    AddFile(FileNumber(1));
    Engine().Mark("broken", {.status = Status{0xE00F0008}});
    StartModule();

    EXPECT_EQ(Scan(ScanTask::ManualPath(FileNumber(0))), Status{0xE00F0008});
    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);
}

TEST_F(MultithreadScanTest, FileWhoseTaskThrowsFailsTheScan) {
    AddFiles(2);
    Engine().BeforeEachScan([](const SeenScan& scan) {
        if (scan.path.ends_with(TEXT('0'))) {
            throw std::runtime_error("lost");
        }
    });
    StartModule();

    EXPECT_EQ(ScanFolder(), Status{0xE0FF0001});

    EXPECT_EQ(Engine().Scans().Size(), 2u);
}

TEST_F(MultithreadScanTest, FilesAreReadInTheirOrderOnTheDiskAndThoseWithoutAPlaceOfTheirOwnLast) {
    OXEL_SKIP_UNDER_WINE("FSCTL_GET_RETRIEVAL_POINTERS: it gives every file one extent, at cluster 0 and from VCN 1");
    Config().Set(OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD, 100u);
    std::map<std::uint64_t, WString> byCluster;
    for (int number = 0; number < 5; ++number) {
        MakeFile(FileNumber(number), std::string(9000, 'x'));
        std::uint64_t cluster = 0;
        std::uint32_t extents = 0;
        DriveInfo(nullptr).GetFileExtents(FileNumber(number).c_str(), cluster, extents);
        byCluster[cluster] = FileNumber(number);
    }
    ASSERT_EQ(byCluster.size(), 5u);
    Enumeration().AddFile({m_folder + TEXT("\\gone 1")});
    Enumeration().AddFile({m_folder + TEXT("\\gone 2")});
    // Listed against their order on the disk.
    std::for_each(byCluster.rbegin(), byCluster.rend(),
                  [&](const auto& entry) { Enumeration().AddFile({entry.second}); });
    std::vector<WString> expected{m_folder + TEXT("\\gone 1")};
    for (const auto& [cluster, file] : byCluster) {
        expected.push_back(file);
    }
    expected.push_back(m_folder + TEXT("\\gone 2"));
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().ScannedPaths(), expected);
}

TEST_F(MultithreadScanTest, FileWhoseWorkerGetsNoContextFailsTheScanUnlessNothingIsToBeScanned) {
    AddFiles(3);
    std::atomic<Status> refusal;
    const DWORD scanThread = GetCurrentThreadId();
    Engine().On(CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK, [&](void*, void*) {
        return GetCurrentThreadId() == scanThread ? OXEL_SUCCESS : refusal.exchange(OXEL_SUCCESS);
    });
    StartModule();

    refusal.store(Status{0xE00F0007});
    EXPECT_EQ(ScanFolder(), Status{0xE00F0007});
    EXPECT_THAT(Engine().ScannedPaths(), ElementsAre(FileNumber(1), FileNumber(2)));
    EXPECT_EQ(Engine().OpenContextCount(), 0u);

    refusal.store(Status{0xE0FF1001});
    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);
}

TEST_F(MultithreadScanTest, WorkersOfANetworkScanRunAsTheCaller) {
    OXEL_NEEDS_STANDIN("a scripted network drive");
    standin::MapDrive('N', TestFolder() / "n", {.type = DRIVE_REMOTE});
    AddFile(TEXT("N:\\share\\a"));
    StartModule();
    ScanTask task = ScanTask::ManualPath(TEXT("N:\\share"));
    task.task.message.PutUInt32(0x20A60, 11);
    task.task.message.PutUInt32(0x20AF8, 22);

    EXPECT_EQ(Scan(task), OXEL_SUCCESS);

    EXPECT_NE(Engine().Scans().At(0).threadId, GetCurrentThreadId());
    EXPECT_EQ(Engine().Scans().At(0).as, (standin::Requester{22, 11}));
}

TEST_F(MultithreadScanTest, ScanRunsOnItsOwnThreadWhenThePoolCannotStart) {
    AddFiles(1);
    std::optional<standin::ScopedFault> fault;
    Engine().Record<KoraContextOptions>(CMD_KORA_ENG_INITIALIZE_CONTEXT, [&](auto&) {
        fault.emplace("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, standin::FaultFilter{.times = 1});
        return true;
    });
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    EXPECT_EQ(Engine().Scans().At(0).threadId, GetCurrentThreadId());
    EXPECT_TRUE(Log().Contains("init asio service helper fail.", 5));
}

TEST_F(MultithreadScanTest, ThreadCountOutOfRangeGivesTwoWorkers) {
    UsePool(17, 2);
    AddFiles(1);
    StartModule();

    EXPECT_EQ(ScanFolder(), OXEL_SUCCESS);

    EXPECT_EQ(Log().Count("this is multi-thread manual scan scanning thread."), 2u);
}

}  // namespace
}  // namespace oxel::test
