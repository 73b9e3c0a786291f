// The library that is shipped, loaded as a host loads it. Nothing of the module is linked into this program.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/abi/module/PluginModule.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/services/ReportSink.h"
#include "standin/siblings/ProgressReader.h"
#include "support/Fixture.h"
#include "support/ScanTask.h"

#define EXPORT(name) reinterpret_cast<decltype(&(name))>(dlsym(library, #name))

namespace oxel::test {
namespace {

using LoadedModule = Fixture;

std::string LibraryPath() {
    return std::filesystem::read_symlink("/proc/self/exe").replace_filename("hubScanManager.so");
}

TEST_F(LoadedModule, ExportsTheTenEntryPointsAndNothingElse) {
    const std::string command = "nm --dynamic --defined-only --just-symbols '" + LibraryPath() + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> listing(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(listing);
    std::vector<std::string> names;
    for (char name[1024]; std::fscanf(listing.get(), "%1023s", name) == 1;) {
        names.emplace_back(name);
    }
    EXPECT_THAT(names,
                testing::UnorderedElementsAre("Plugin_Interface_Initialize", "Plugin_Interface_PostInitialize",
                                              "Plugin_Interface_OnNotify", "Plugin_Interface_CallFunc",
                                              "Plugin_Interface_QueryInterface", "Plugin_Interface_Release",
                                              "Plugin_Interface_GetModuleID", "Plugin_Interface_GetModuleVersion",
                                              "Plugin_Interface_PreUninitialize", "Plugin_Interface_Uninitialize"));
}

TEST_F(LoadedModule, RunsFromLoadToUnload) {
    Script(ID_INTERFACE_COMMAND_REGISTRY);
    Script(ID_INTERFACE_EVENT_PROCESSOR);
    const auto& progress = Script(ID_INTERFACE_REPORT).Record<ReportRequest>(14097, [](const ReportRequest& report) {
        return standin::ReadScanProgress(report.data).value().progress;
    });

    void* const library = dlopen(LibraryPath().c_str(), RTLD_NOW);
    ASSERT_TRUE(library) << dlerror();
    ModuleVersion version{.buildHigh = 1};
    EXPORT(Plugin_Interface_GetModuleVersion)(&version);
    EXPECT_THAT((std::array{version.major, version.minor, version.build, version.buildHigh}),
                testing::ElementsAre(6, 6, 6777, 0));
    EXPECT_EQ(EXPORT(Plugin_Interface_GetModuleID)(), 11u);

    EXPECT_EQ(EXPORT(Plugin_Interface_Initialize)(Organizer()), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_PostInitialize)(), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_OnNotify)(Notification::Start, nullptr, nullptr), OXEL_SUCCESS);

    void* const manager = EXPORT(Plugin_Interface_QueryInterface)(111);
    const auto call = [&](CommandId command, const void* in) {
        return EXPORT(Plugin_Interface_CallFunc)(manager, command, const_cast<void*>(in), nullptr);
    };
    const RawEvent folder{.path = TEXT("C:\\folder"), .fileAttributes = 0x10};
    EXPECT_EQ(call(CMD_SCAN_MANAGER_CHECK_FOLDER_ATTRIBUTE, &folder), Status{0x200F0004});

    ScanTask task = ScanTask::Manual(ScanType::Driver);
    EXPECT_EQ(call(CMD_SCAN_MANAGER_START_SCAN, &task.Bind()), Status{0xE0180011});
    EXPECT_EQ(progress.At(progress.Size() - 1), 10000);

    EXPORT(Plugin_Interface_Release)(manager);
    EXPECT_EQ(EXPORT(Plugin_Interface_OnNotify)(Notification::Stop, nullptr, nullptr), Status{0x60FF0013});
    EXPECT_EQ(EXPORT(Plugin_Interface_PreUninitialize)(), OXEL_SUCCESS);
    EXPECT_EQ(EXPORT(Plugin_Interface_Uninitialize)(), OXEL_SUCCESS);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
}  // namespace oxel::test
