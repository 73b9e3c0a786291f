// The built host, run as a process of its own, as a user would run it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace oxel::test {

class HostProcess {
public:
    /// Starts the host, which lies beside the test program, with these arguments in `folder`. Its standard streams are
    /// the files "stdin", "stdout" and "stderr" there, the first two of which must exist. `stateHome` stands for where
    /// the system keeps the state of a user's programs. File permissions bind it even when the tests run as root.
    HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                const std::filesystem::path& stateHome);
    HostProcess(HostProcess&&) noexcept;
    HostProcess& operator=(HostProcess&&) noexcept;
    ~HostProcess();

    /// As Ctrl-C at its terminal does. Throws where the host runs without one, as on Windows.
    void Interrupt();
    /// Ends it at once, giving it no chance to finish anything.
    void Kill();
    /// Waits for it to end: its exit status, or -1 when it was ended from outside.
    int Wait();

    /// On Windows the key below HKEY_CURRENT_USER that the host keeps its whole registry in, which goes when this
    /// does; empty on Linux, where the stand-in keeps the registry in the state folder.
    [[nodiscard]] std::string RegistryKey() const;

private:
    struct Process;  ///< What each system holds of the running process.
    std::unique_ptr<Process> m_process;
};

}  // namespace oxel::test
