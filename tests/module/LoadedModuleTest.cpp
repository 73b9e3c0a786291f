// The library that is shipped, loaded as a host loads it. Nothing of the module is linked into this program.
#include <gmock/gmock.h>

#include <array>
#include <optional>

#include "platform/abi/module/PluginModule.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/services/ReportSink.h"
#include "standin/host/Library.h"
#include "standin/siblings/ProgressReader.h"
#include "support/Fixture.h"
#include "support/ScanTask.h"

// Looks the function up by name in the local variable `library` and gives it the type declared in
// the header. `decltype` does not evaluate its operand, so the function need not be linked in.
#define EXPORT(name) reinterpret_cast<decltype(&(name))>(library->Find(#name))

namespace oxel::test {
namespace {

using LoadedModule = Fixture;

// Goes through the whole life of the module in the order a host keeps: load, initialize, start,
// use, stop, uninitialize, unload.
TEST_F(LoadedModule, RunsFromLoadToUnload) {
    Script(ID_INTERFACE_COMMAND_REGISTRY);
    Script(ID_INTERFACE_EVENT_PROCESSOR);
    const auto& progress = Script(ID_INTERFACE_REPORT).Record<ReportRequest>(14097, [](const ReportRequest& report) {
        return standin::ReadScanProgress(report.data).value().progress;
    });

    std::optional<standin::Library> library;
    ASSERT_NO_THROW(library.emplace("hubScanManager"));
    // `buildHigh` starts at 1, so the 0 expected below proves that the module wrote the field.
    ModuleVersion version{.buildHigh = 1};
    EXPORT(Plugin_Interface_GetModuleVersion)(&version);
    EXPECT_THAT((std::array{version.major, version.minor, version.build, version.buildHigh}),
                testing::ElementsAre(6, 6, 6777, 0));
    EXPECT_EQ(EXPORT(Plugin_Interface_GetModuleID)(), 11u);

    EXPECT_EQ(EXPORT(Plugin_Interface_Initialize)(Organizer()), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_PostInitialize)(), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_OnNotify)(Notification::Start, nullptr, nullptr), OXEL_SUCCESS);

    void* const manager = EXPORT(Plugin_Interface_QueryInterface)(111);
    // The command function takes a plain `void*`, so the constness is cast away here for all
    // calls.
    const auto call = [&](CommandId command, const void* in) {
        return EXPORT(Plugin_Interface_CallFunc)(manager, command, const_cast<void*>(in), nullptr);
    };
    const RawEvent folder{.path = TEXT("C:\\folder"), .fileAttributes = 0x10};
    EXPECT_EQ(call(CMD_SCAN_MANAGER_CHECK_FOLDER_ATTRIBUTE, &folder), Status{0x200F0004});

    ScanTask task = ScanTask::Manual(ScanType::Driver);
    EXPECT_EQ(call(CMD_SCAN_MANAGER_START_SCAN, &task.Bind()), Status{0xE0180011});
    // Earlier reports may hold any progress; the last one has to be 10000.
    EXPECT_EQ(progress.At(progress.Size() - 1), 10000);

    // The manager is given back before the stop. The library itself is unloaded when `library`
    // goes out of scope, after `Uninitialize` has returned.
    EXPORT(Plugin_Interface_Release)(manager);
    EXPECT_EQ(EXPORT(Plugin_Interface_OnNotify)(Notification::Stop, nullptr, nullptr), Status{0x60FF0013});
    EXPECT_EQ(EXPORT(Plugin_Interface_PreUninitialize)(), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_Uninitialize)(), OXEL_SUCCESS);
}

}  // namespace
}  // namespace oxel::test
