#include "support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "standin/windows/TerminationPermit.h"

namespace oxel::test {

struct ChildProcess::Process {
    pid_t id = 0;
    standin::Descriptor channel;  ///< To its input and from its output.
    std::optional<standin::TerminationPermit> permit;

    // Until it has been waited for, its id cannot pass to another process.
    ~Process() {
        if (id != 0) {
            kill(id, SIGKILL);
            waitpid(id, nullptr, 0);
        }
    }
};

std::vector<std::string> ChildProcess::EchoCommand() {
    return {"/bin/cat"};
}

ChildProcess::ChildProcess(std::vector<std::string> command) : m_process(std::make_unique<Process>()) {
    int ends[2] = {};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    m_process->channel = standin::Descriptor(ends[0]);

    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (std::string& argument : command) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    char* noVariables[] = {nullptr};

    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_adddup2(&streams, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&streams, ends[1], STDOUT_FILENO);
    pid_t id = 0;
    const int error = posix_spawn(&id, arguments.front(), &streams, nullptr, arguments.data(), noVariables);
    posix_spawn_file_actions_destroy(&streams);
    close(ends[1]);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), command.front());
    }
    m_process->id = id;
    m_process->permit.emplace(Id());
    Echo("started");
}

ChildProcess::~ChildProcess() = default;

DWORD ChildProcess::Id() const {
    return static_cast<DWORD>(m_process->id);
}

bool ChildProcess::Echo(std::string_view text) const {
    std::string echo(text.size(), '\0');
    const int channel = m_process->channel.Get();
    return send(channel, text.data(), text.size(), MSG_NOSIGNAL) > 0 &&
           recv(channel, echo.data(), echo.size(), MSG_WAITALL) > 0 && echo == text;
}

}  // namespace oxel::test
