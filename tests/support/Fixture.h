// The ground under every test: a fresh state folder, an organizer with the configuration service, and the log.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <utility>

#include "standin/siblings/ConfigService.h"
#include "support/IsolatedSystem.h"
#include "support/LogCapture.h"
#include "support/Printers.h"
#include "support/TemporaryFolder.h"
#include "support/siblings/ScriptedSibling.h"
#include "support/siblings/TestOrganizer.h"

namespace oxel::test {

/// Fails a test that leaks an interface, a message or a Windows handle, or leaves a thread impersonating. It checks in
/// its destructor, so a derived fixture's members are gone by then. A test that has failed prints its last log lines.
class Fixture : public testing::Test {
public:
    Fixture();
    ~Fixture() override;

    TestOrganizer* Organizer() { return &m_organizer; }
    standin::ConfigService& Config() { return m_config; }
    LogCapture& Log() { return m_log; }

    /// The scripted sibling of that id. The first use makes it and registers it, in place of any other.
    ScriptedSibling& Script(InterfaceId id);

    /// For a test whose subject leaves handles open by design, such as a timer that could not be deleted.
    void AllowHandlesLeftOpen(std::ptrdiff_t count) { m_handlesLeftByDesign = count; }

    /// For a test whose subject gives up threads that are still running when the test ends: until such a thread
    /// returns, it may still hold up to `count` handles, and nothing tells the test when it has returned.
    void AllowHandlesOfGivenUpThreads(std::ptrdiff_t count) { m_handlesOfGivenUpThreads = count; }

    /// The test's own folder on this machine. On Linux the Windows stand-in keeps its state there.
    const std::filesystem::path& TestFolder() const { return m_folder->Path(); }

    /// Where a test makes the files that it names, so that tests side by side do not share them.
    const WString& Root() const { return m_system->Root(); }

    /// A path below `Root()`: `Own(TEXT("data\\a.exe"))` is C:\data\a.exe on Linux, as it was before.
    WString Own(WStringView path) const { return Root() + WString(path); }

    /// The module's installation, ending with a backslash: what `%oxel_install_path%` stands for.
    static const WString& InstalledFolder() { return IsolatedSystem::InstalledFolder(); }

    /// The machine's data folder, with no last backslash: what `%APPDATA%` stands for in the module.
    static const WString& DataFolder() { return IsolatedSystem::DataFolder(); }

    /// Ends the process at once with `status`, for a test that runs in a child process of its own: the test's folder
    /// and registry go first, as they would at the fixture's end, which the child never reaches.
    [[noreturn]] void ExitTheProcess(int status);

private:
    void PrintLastLogLines() const;

    std::optional<TemporaryFolder> m_folder{std::in_place};
    std::optional<IsolatedSystem> m_system{std::in_place, m_folder->Path()};
    LogCapture m_log;
    std::optional<HandleCount> m_handles;  ///< From the end of the fixture's own making.
    const std::int64_t m_messagesAtStart;
    std::ptrdiff_t m_handlesLeftByDesign = 0;
    std::ptrdiff_t m_handlesOfGivenUpThreads = 0;
    standin::ConfigService m_config;
    std::list<std::pair<InterfaceId, ScriptedSibling>> m_scripts;
    TestOrganizer m_organizer;
};

}  // namespace oxel::test
