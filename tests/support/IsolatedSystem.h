// What a test gets of the system for itself, so that no test leaves anything for the next: a registry of its own,
// and its own folder for what persists. Each system gives it its own way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/WString.h"

namespace oxel::test {

/// On Linux the Windows stand-in keeps its registry and drives in the folder; on Windows, HKEY_LOCAL_MACHINE and
/// HKEY_CURRENT_USER are overridden for the whole process by keys of their own, which go when this does.
class IsolatedSystem {
public:
    explicit IsolatedSystem(const std::filesystem::path& folder);
    IsolatedSystem(const IsolatedSystem&) = delete;
    IsolatedSystem& operator=(const IsolatedSystem&) = delete;
    ~IsolatedSystem();

    /// A folder of the test's own on a drive, ending with a backslash, for the files that it makes: on Linux the root
    /// of the stand-in's drive C, which is the test's alone; on Windows the test's folder, as every test shares drive
    /// C.
    [[nodiscard]] const WString& Root() const noexcept { return m_root; }

    /// The folder that the module took for its installation when it was loaded, ending with a backslash, with the
    /// folders that an installer makes in it: on Linux the stand-in's, in the test's drive C; on Windows one of the
    /// process's own, made afresh for each test and taken away after it.
    [[nodiscard]] static const WString& InstalledFolder();

    /// The machine's data folder as the module took it when it was loaded, with no last backslash: on Linux the
    /// stand-in's, in the test's drive C; on Windows one of the process's own, in which the module's temporary and
    /// quarantine folders are made afresh for each test and taken away after it.
    [[nodiscard]] static const WString& DataFolder();

private:
    struct State;  ///< What each system changed.
    std::unique_ptr<State> m_state;
    WString m_root;
};

/// Counts the Windows handles that are opened from its making on and not closed, as the shared fixture counts them
/// after each test: on Linux those of the Windows stand-in; on Windows every handle of the process but what the system
/// and the threads' runtimes make on their first use and keep while the process or the thread lives, each named
/// where it is left out. Made and asked on the test's thread.
class HandleCount {
public:
    HandleCount();
    HandleCount(const HandleCount&) = delete;
    HandleCount& operator=(const HandleCount&) = delete;
    ~HandleCount();

    /// The handles opened since the count began and still open; negative when more were closed.
    [[nodiscard]] std::ptrdiff_t LeftOpen() const;

    /// Of the handles open now that were not when the count began, their types and names, each on a line of its own
    /// after a line break, where the system tells them.
    [[nodiscard]] std::string DescribeOpened() const;

private:
    struct AtStart;  ///< What each system counts from.
    std::unique_ptr<AtStart> m_atStart;
};

}  // namespace oxel::test
