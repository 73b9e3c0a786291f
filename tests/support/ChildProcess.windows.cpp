#include "support/ChildProcess.h"

#include <filesystem>
#include <system_error>

#include "standin/portable/Text.h"
#include "support/CommandLine.h"
#include "support/ProcessStart.h"

namespace oxel::test {
namespace {

[[noreturn]] void ThrowLastError(const std::string& what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

/// One handle, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }

    [[nodiscard]] HANDLE Get() const { return m_handle; }
    HANDLE* Out() { return &m_handle; }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace

struct ChildProcess::Process {
    Handle process;
    Handle input;   ///< Our end of its input.
    Handle output;  ///< Our end of its output.
    DWORD id = 0;

    ~Process() {
        if (process.Get() != nullptr) {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), INFINITE);
        }
    }
};

std::vector<std::string> ChildProcess::EchoCommand() {
    WCHAR self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        ThrowLastError("GetModuleFileNameW");
    }
    return {(std::filesystem::path(self).parent_path() / "test_echo.exe").string()};
}

ChildProcess::ChildProcess(std::vector<std::string> command) : m_process(std::make_unique<Process>()) {
    SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE};
    Handle childInput;
    Handle childOutput;
    if (!CreatePipe(childInput.Out(), m_process->input.Out(), &inherited, 0) ||
        !CreatePipe(m_process->output.Out(), childOutput.Out(), &inherited, 0)) {
        ThrowLastError("CreatePipe");
    }
    // Only the child's ends are inherited.
    SetHandleInformation(m_process->input.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(m_process->output.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW),
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdInput = childInput.Get(),
                         .hStdOutput = childOutput.Get(),
                         .hStdError = childOutput.Get()};
    PROCESS_INFORMATION started{};
    const WString program = portable::ToUtf16(command.front());
    const bool startedAtAll = StartPastWinesLostStarts([&] {
        WString line = CommandLine(command);  // CreateProcessW may write into it.
        return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &started);
    });
    if (!startedAtAll) {
        ThrowLastError(command.front());
    }
    CloseHandle(started.hThread);
    *m_process->process.Out() = started.hProcess;
    m_process->id = started.dwProcessId;
    Echo("started");
}

ChildProcess::~ChildProcess() = default;

DWORD ChildProcess::Id() const {
    return m_process->id;
}

bool ChildProcess::Echo(std::string_view text) const {
    DWORD count = 0;
    if (!WriteFile(m_process->input.Get(), text.data(), static_cast<DWORD>(text.size()), &count, nullptr) ||
        count != text.size()) {
        return false;
    }
    std::string echo(text.size(), '\0');
    for (std::size_t received = 0; received < echo.size(); received += count) {
        if (!ReadFile(m_process->output.Get(), echo.data() + received, static_cast<DWORD>(echo.size() - received),
                      &count, nullptr) ||
            count == 0) {
            return false;
        }
    }
    return echo == text;
}

}  // namespace oxel::test
