// What a test gets of the system for itself, so that no test leaves anything for the next: a registry of its own,
// and its own folder for what persists. Each system gives it its own way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace oxel::test {

/// On Linux the Windows stand-in keeps its registry and drives in the folder; on Windows, HKEY_LOCAL_MACHINE and
/// HKEY_CURRENT_USER are overridden for the whole process by keys of their own, which go when this does.
class IsolatedSystem {
public:
    explicit IsolatedSystem(const std::filesystem::path& folder);
    IsolatedSystem(const IsolatedSystem&) = delete;
    IsolatedSystem& operator=(const IsolatedSystem&) = delete;
    ~IsolatedSystem();

    /// The handles opened since this was made and still open; negative when more were closed.
    [[nodiscard]] std::ptrdiff_t HandlesLeftOpen() const;

private:
    struct State;  ///< What each system changed.
    std::unique_ptr<State> m_state;
    std::size_t m_handlesAtStart = 0;
};

/// The Windows handles that this process holds open: on Linux those of the Windows stand-in, on Windows every handle
/// of the process, its runtime's included.
std::size_t OpenHandleCount();

}  // namespace oxel::test
