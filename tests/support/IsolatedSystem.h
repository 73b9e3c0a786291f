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

    /// From now on, count the handles that are opened and not closed.
    void CountHandlesFromNow();

    /// The handles opened since the count began and still open; negative when more were closed.
    [[nodiscard]] std::ptrdiff_t HandlesLeftOpen() const;

    /// Of the handles open now that were not when the count began, their types and names one a line, where the system
    /// tells them.
    [[nodiscard]] std::string DescribeHandlesOpened() const;

private:
    struct State;  ///< What each system changed.
    std::unique_ptr<State> m_state;
    WString m_root;
    std::size_t m_handlesAtStart = 0;
};

/// The Windows handles that this process holds open: on Linux those of the Windows stand-in, on Windows every handle
/// of the process, its runtime's included, but for the events of the threads' runtime's own locks, which it makes
/// when two threads first meet in one and keeps while the process lives.
std::size_t OpenHandleCount();

}  // namespace oxel::test
