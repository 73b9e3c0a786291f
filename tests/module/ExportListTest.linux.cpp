// The shared object's dynamic symbols, as the system's tools list them. On Windows the DLL's own tests read its export
// table instead.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Fixture.h"

namespace oxel::test {
namespace {

using LoadedModule = Fixture;

// Compares the whole list, so an entry point that is missing and a symbol that is exported by
// accident both fail the test.
TEST_F(LoadedModule, ExportsTheTenEntryPointsAndNothingElse) {
    // The library is looked for beside the running test program, whatever the current folder is.
    const std::string library = std::filesystem::read_symlink("/proc/self/exe").replace_filename("hubScanManager.so");
    // Without `--defined-only` the symbols that the library imports would be listed as well.
    const std::string command = "nm --dynamic --defined-only --just-symbols '" + library + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> listing(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(listing);
    std::vector<std::string> names;
    // The width of 1023 leaves room for the closing zero. If `nm` cannot be run the list stays
    // empty, and the comparison below fails.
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

}  // namespace
}  // namespace oxel::test
