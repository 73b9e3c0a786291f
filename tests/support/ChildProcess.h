// A real process for a test to scan and to end: the only kind that the module is permitted to end.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::test {

/// Runs a program that echoes its input, or the command given, until it is ended or this object goes. The echoing
/// program is `cat` on Linux and the tests' own `test_echo.exe` on Windows, beside the test program.
class ChildProcess {
public:
    /// Returns once the program has started. Throws when it cannot be.
    explicit ChildProcess(std::vector<std::string> command = EchoCommand());
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    /// This system's program that echoes its input: the command's first word.
    static std::vector<std::string> EchoCommand();

    [[nodiscard]] DWORD Id() const;

    /// Passes a short text through the process, which leaves it in its memory. False when the process has ended.
    bool Echo(std::string_view text) const;
    [[nodiscard]] bool IsAlive() const { return Echo("?"); }

private:
    struct Process;  ///< What each system holds of the running process.
    std::unique_ptr<Process> m_process;
};

}  // namespace oxel::test
