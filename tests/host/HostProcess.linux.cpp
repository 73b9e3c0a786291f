/*
 * Forks and executes the host, with files of its working folder as its standard streams. The
 * parent keeps only the process id and whether it has been waited for. Wait collects the exit
 * status, and the destructor kills and reaps a host that nobody waited for, so none outlives its
 * owner.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <system_error>

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

void Redirect(int stream, const char* file, int mode) {
    // dup2 does not copy the close-on-exec flag: the stream stays open in the host, while the
    // descriptor it came from closes.
    dup2(open(file, mode | O_CLOEXEC, S_IRUSR | S_IWUSR), stream);
}

}  // namespace

struct HostProcess::Process {
    pid_t id = -1;
    bool waited = false;
};

HostProcess::HostProcess(const std::vector<std::string>& arguments, const fs::path& folder, const fs::path& stateHome)
    : m_process(std::make_unique<Process>()) {
    std::vector<std::string> command = {fs::read_symlink("/proc/self/exe").replace_filename("hubServiceShell")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    // argv points into the strings of `command`, which must not change from here on.
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);

    const pid_t host = fork();
    if (host == 0 && chdir(folder.c_str()) == 0) {
        // Executing a program as root would otherwise grant these capabilities again, and with
        // them the host could read what the test has made unreadable.
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
        Redirect(STDIN_FILENO, "stdin", O_RDONLY);
        Redirect(STDOUT_FILENO, "stdout", O_WRONLY);
        Redirect(STDERR_FILENO, "stderr", O_WRONLY | O_CREAT | O_TRUNC);
        execv(argv.front(), argv.data());
    }
    if (host == 0) {
        // Reached when chdir or execv failed. _exit ends the child without running the test
        // program's exit handlers or flushing its copied buffers.
        _exit(EXIT_FAILURE);
    }
    if (host < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    m_process->id = host;
}

HostProcess::HostProcess(HostProcess&&) noexcept = default;
HostProcess& HostProcess::operator=(HostProcess&&) noexcept = default;

HostProcess::~HostProcess() {
    // The pointer is null after a move. A process already waited for must not be signalled, as the
    // system may have given its id to another.
    if (m_process != nullptr && !m_process->waited) {
        Kill();
        waitpid(m_process->id, nullptr, 0);
    }
}

void HostProcess::Interrupt() {
    kill(m_process->id, SIGINT);
}

void HostProcess::Kill() {
    kill(m_process->id, SIGKILL);
}

int HostProcess::Wait() {
    int status = 0;
    const pid_t ended = waitpid(m_process->id, &status, 0);
    m_process->waited = true;
    if (ended != m_process->id) {
        throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HostProcess::RegistryKey() const {
    return {};
}

}  // namespace oxel::test
