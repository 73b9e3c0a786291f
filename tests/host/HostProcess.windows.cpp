#include "HostProcess.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>

#include "standin/host/Machine.h"
#include "standin/portable/Text.h"
#include "support/CommandLine.h"
#include "support/ProcessStart.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

/// The exit status of a process that was ended from outside.
constexpr UINT KILLED = 0xDEAD;

[[noreturn]] void ThrowLastError(const std::string& what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

/// A handle that the host inherits as one of its standard streams.
ScopedHandle OpenStream(const fs::path& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE};
    ScopedHandle stream(CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &inherited, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!stream) {
        ThrowLastError(file.string());
    }
    return stream;
}

/// Below HKEY_CURRENT_USER, beside the test programs' own registries.
constexpr WStringView TESTS_KEY = TEXT("Software\\OXEL tests");

/// The key of one run of the host, which keeps its whole registry there. The host makes it; it goes when this does,
/// after the host has ended, and with it the parent once no other test has a key there.
struct HostRegistry {
    WString key = WString(TESTS_KEY) + TEXT("\\host-") + std::to_wstring(GetCurrentProcessId()) + TEXT('-') +
                  std::to_wstring(s_runs.fetch_add(1));

    HostRegistry() = default;
    HostRegistry(const HostRegistry&) = delete;
    HostRegistry& operator=(const HostRegistry&) = delete;
    ~HostRegistry() {
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, WString(TESTS_KEY).c_str());
    }

    static inline std::atomic<int> s_runs = 0;
};

/// This process's environment with the local application data folder, where the host keeps its state, and the key
/// that it keeps its registry in, replaced.
WString EnvironmentWith(const fs::path& stateHome, const WString& registryKey) {
    const WString state = WString(TEXT("LOCALAPPDATA=")) + stateHome.wstring();
    const WString registry = WString(standin::REGISTRY_VARIABLE) + TEXT('=') + registryKey;
    const auto named = [](WStringView variable, WStringView assignment) {
        const auto length = static_cast<int>(assignment.find(TEXT('=')) + 1);
        return CompareStringOrdinal(variable.data(), std::min(length, static_cast<int>(variable.size())),
                                    assignment.data(), length, TRUE) == CSTR_EQUAL;
    };
    WString block;
    WCHAR* const strings = GetEnvironmentStringsW();
    for (const WCHAR* variable = strings; *variable != 0; variable += WStringView(variable).size() + 1) {
        if (!named(variable, state) && !named(variable, registry)) {
            block.append(variable).push_back(0);
        }
    }
    FreeEnvironmentStringsW(strings);
    block.append(state).push_back(0);
    block.append(registry).push_back(0);
    return block;
}

}  // namespace

struct HostProcess::Process {
    HostRegistry registry;  ///< First, so that it goes last.
    ScopedHandle job;       ///< Ends the host with this process, should the test be ended while the host runs.
    ScopedHandle handle;
    DWORD id = 0;
    bool waited = false;
};

HostProcess::HostProcess(const std::vector<std::string>& arguments, const fs::path& folder, const fs::path& stateHome)
    : m_process(std::make_unique<Process>()) {
    WCHAR self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        ThrowLastError("GetModuleFileNameW");
    }
    std::vector<std::string> command = {fs::path(self).replace_filename("hubServiceShell.exe").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const WString line = CommandLine(command);
    WString environment = EnvironmentWith(stateHome, m_process->registry.key);

    const ScopedHandle input = OpenStream(folder / "stdin", GENERIC_READ, OPEN_EXISTING);
    const ScopedHandle output = OpenStream(folder / "stdout", GENERIC_WRITE, OPEN_EXISTING);
    const ScopedHandle errors = OpenStream(folder / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW),
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdInput = input.Get(),
                         .hStdOutput = output.Get(),
                         .hStdError = errors.Get()};
    PROCESS_INFORMATION started{};
    // No console: Wine's host of a new one outlives the process for a while, in its working folder, which the test
    // then cannot remove.
    m_process->job.Reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!m_process->job ||
        !SetInformationJobObject(m_process->job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ThrowLastError("the host's job");
    }
    const bool startedAtAll = StartPastWinesLostStarts([&] {
        WString attempt = line;  // CreateProcessW may write into it.
        return CreateProcessW(nullptr, attempt.data(), nullptr, nullptr, TRUE,
                              DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment.data(),
                              folder.c_str(), &startup, &started);
    });
    if (!startedAtAll) {
        ThrowLastError(command.front());
    }
    const ScopedHandle thread(started.hThread);
    m_process->handle.Reset(started.hProcess);
    m_process->id = started.dwProcessId;
    if (!AssignProcessToJobObject(m_process->job.Get(), started.hProcess) || ResumeThread(thread.Get()) == DWORD(-1)) {
        const DWORD error = GetLastError();
        TerminateProcess(started.hProcess, KILLED);
        throw std::system_error(static_cast<int>(error), std::system_category(), "the host's start");
    }
}

HostProcess::HostProcess(HostProcess&&) noexcept = default;
HostProcess& HostProcess::operator=(HostProcess&&) noexcept = default;

HostProcess::~HostProcess() {
    if (m_process != nullptr && !m_process->waited) {
        Kill();
        WaitForSingleObject(m_process->handle.Get(), INFINITE);
    }
}

// Ctrl-C reaches only the processes of a console, and the host has none.
void HostProcess::Interrupt() {
    throw std::logic_error("the host runs without a console, which Ctrl-C would come from");
}

void HostProcess::Kill() {
    TerminateProcess(m_process->handle.Get(), KILLED);
}

int HostProcess::Wait() {
    m_process->waited = true;
    DWORD status = 0;
    if (WaitForSingleObject(m_process->handle.Get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(m_process->handle.Get(), &status)) {
        ThrowLastError("the host's end");
    }
    return status == KILLED ? -1 : static_cast<int>(status);
}

std::string HostProcess::RegistryKey() const {
    return portable::ToUtf8(m_process->registry.key);
}

}  // namespace oxel::test
