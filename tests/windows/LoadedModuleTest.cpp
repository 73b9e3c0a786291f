// The DLL loaded with LoadLibraryW, driven through its ten exports in the host's order, and freed again.
#include <windows.h>

#include <gmock/gmock.h>

#include <array>
#include <cstdint>

#include "LoadedModule.h"
#include "ProcessUse.h"
#include "standin/host/Siblings.h"

namespace oxel {

inline void PrintTo(Status status, std::ostream* out) {
    *out << "0x" << std::hex << std::uppercase << static_cast<std::uint32_t>(status) << std::dec;
}

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

MATCHER_P2(IsFinding, location, name, "") {
    return arg.location == location && arg.name == name;
}

/// One folder of a marked file and a clean one, and the rules that know the marker.
class LoadedModule : public testing::Test {
protected:
    void SetUp() override {
        m_marked = m_folder.Write("marked.txt", "before " + MARKER + " after");
        m_folder.Write("clean.txt", "nothing to see");
    }

    static HMODULE Load() {
        const HMODULE module = LoadLibraryW(ModulePath().c_str());
        EXPECT_NE(module, nullptr) << "error " << GetLastError();
        return module;
    }

    /// Loads the DLL, runs a session and frees it. The module pins itself, so it stays where it was loaded.
    void LoadScanAndFree() {
        const HMODULE module = Load();
        ASSERT_NE(module, nullptr);
        RunSession(module);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleW(TEXT("hubScanManager.dll")), module) << "unloaded";
    }

    /// Calls the ten exports as the host does, among siblings of their own, with one scan of the folder between
    /// start and stop.
    void RunSession(HMODULE module) {
        ScanRecord record;
        standin::Siblings siblings(m_rules, ActionCode::LogOnly, m_quarantine.Path(), record);
        CallInTheHostsOrder(module, siblings, record);
        EXPECT_EQ(siblings.Organizer().OutstandingHandles(), 0);
    }

    /// While the latest session's scan manager ran.
    ProcessUse m_whileRunning;

private:
    void CallInTheHostsOrder(HMODULE module, standin::Siblings& siblings, const ScanRecord& record) {
        const Exports exports(module);
        ModuleVersion version{.buildHigh = 1};
        exports.getModuleVersion(&version);
        EXPECT_THAT((std::array{version.major, version.minor, version.build, version.buildHigh}),
                    ElementsAre(6, 6, 6777, 0));
        EXPECT_EQ(exports.getModuleId(), 11u);

        EXPECT_EQ(exports.initialize(&siblings.Organizer()), OXEL_SUCCESS);
        void* const manager = exports.queryInterface(111);
        EXPECT_NE(manager, nullptr);
        ScanManagerSibling scanManager(exports, manager);
        siblings.Organizer().Register(ID_INTERFACE_SCAN_MANAGER, scanManager);
        EXPECT_EQ(exports.postInitialize(), OXEL_SUCCESS);
        NotificationData data;
        EXPECT_EQ(exports.onNotify(Notification::Start, nullptr, &data), OXEL_SUCCESS);
        m_whileRunning = MeasureProcess();

        const WString folder = m_folder.Path().native();
        ScanData item = standin::ManualScanFlow::FileItem(folder.c_str());
        EXPECT_EQ(siblings.Manual().Scan(item), OXEL_SUCCESS);
        EXPECT_THAT(record.Detections(),
                    ElementsAre(IsFinding(TEXT("\\\\?\\") + m_marked.native(), TEXT("Oxel_Test_Marker"))));
        EXPECT_EQ(record.Scanned(), 2);
        EXPECT_THAT(record.Failures(), IsEmpty());

        EXPECT_EQ(exports.onNotify(Notification::Stop, nullptr, &data), Status{0x60FF0013});  // as on Linux
        EXPECT_EQ(exports.preUninitialize(), OXEL_SUCCESS);
        siblings.Organizer().Remove(ID_INTERFACE_SCAN_MANAGER);
        exports.release(manager);
        EXPECT_EQ(exports.uninitialize(), OXEL_SUCCESS);
    }

    const standin::Rules m_rules = standin::Rules::Default();
    const TemporaryFolder m_folder;
    const TemporaryFolder m_quarantine;
    std::filesystem::path m_marked;
};

TEST_F(LoadedModule, RunsTheTenExportsInTheHostsOrderAndFindsTheMarkedFile) {
    LoadScanAndFree();
}

TEST_F(LoadedModule, FiftyRoundsOfLoadingScanningAndFreeingLeaveNoThreadBehind) {
    LoadScanAndFree();  // what the process keeps once it has loaded the DLL, the system's own pools included
    const ProcessUse before = MeasureProcess();
    for (int round = 0; round < 50 && !HasFailure(); ++round) {
        LoadScanAndFree();
    }
    EXPECT_EQ(MeasureProcess().threads, before.threads);
    EXPECT_GT(m_whileRunning.threads, before.threads) << "the count saw none of the module's threads";
}

/// More than what fifty rounds could leave in the heap's free lists; a leak of 20 KiB a round exceeds it.
constexpr std::int64_t TOLERATED_GROWTH = 1 << 20;

std::int64_t GrowthSince(const ProcessUse& before) {
    return static_cast<std::int64_t>(MeasureProcess().committedBytes - before.committedBytes);
}

TEST_F(LoadedModule, FiftySessionsOfOneLoadLeaveNoThreadOrMemoryBehind) {
    const HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    RunSession(module);
    const ProcessUse before = MeasureProcess();
    for (int round = 0; round < 50 && !HasFailure(); ++round) {
        RunSession(module);
    }
    EXPECT_LT(GrowthSince(before), TOLERATED_GROWTH);
    EXPECT_EQ(MeasureProcess().threads, before.threads);
    FreeLibrary(module);
}

// Under Wine, after the first round, fifty more left no handle in most runs and one event in the others, never more in
// 150 rounds: winpthread gives a mutex its event when two threads first meet on it, and one of its own long-lived
// locks meets a thread that ends some time. Before the module pinned itself, each round left eight.
constexpr std::ptrdiff_t TOLERATED_HANDLES = 2;

TEST_F(LoadedModule, FiftyRoundsOfLoadingScanningAndFreeingLeaveNoHandleBehind) {
    LoadScanAndFree();
    const ProcessUse before = MeasureProcess();
    for (int round = 0; round < 50 && !HasFailure(); ++round) {
        LoadScanAndFree();
    }
    const auto growth = static_cast<std::ptrdiff_t>(MeasureProcess().handles - before.handles);
    EXPECT_LE(growth, TOLERATED_HANDLES);
    EXPECT_GT(m_whileRunning.handles, before.handles) << "the count saw none of the module's handles";
}

// Under Wine, after the first round, fifty more grew the commit charge by 25 to 80 KiB, nearly all of it within the
// next few rounds (the heap settling), and by a page at most from the tenth round to the 150th. Before the module
// pinned itself, each round left 120 KiB.
constexpr std::int64_t TOLERATED_GROWTH_OF_FIFTY_ROUNDS = 256 << 10;

TEST_F(LoadedModule, FiftyRoundsOfLoadingScanningAndFreeingLeaveNoMemoryBehind) {
    LoadScanAndFree();
    const ProcessUse before = MeasureProcess();
    for (int round = 0; round < 50 && !HasFailure(); ++round) {
        LoadScanAndFree();
    }
    EXPECT_LT(GrowthSince(before), TOLERATED_GROWTH_OF_FIFTY_ROUNDS);
}

}  // namespace
}  // namespace test
}  // namespace oxel
