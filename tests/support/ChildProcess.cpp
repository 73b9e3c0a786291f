#include "support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>

namespace oxel::test {

ChildProcess::ChildProcess(std::vector<std::string> command) {
    int ends[2] = {};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    m_channel = standin::Descriptor(ends[0]);

    std::vector<char*> arguments;
    for (std::string& argument : command) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    char* noVariables[] = {nullptr};

    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_adddup2(&streams, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&streams, ends[1], STDOUT_FILENO);
    const int error = posix_spawn(&m_id, arguments.front(), &streams, nullptr, arguments.data(), noVariables);
    posix_spawn_file_actions_destroy(&streams);
    close(ends[1]);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), command.front());
    }
    m_permit.emplace(Id());
    Echo("started");
}

// Until it has been waited for, its id cannot pass to another process.
ChildProcess::~ChildProcess() {
    kill(m_id, SIGKILL);
    waitpid(m_id, nullptr, 0);
}

bool ChildProcess::Echo(std::string_view text) const {
    std::string echo(text.size(), '\0');
    return send(m_channel.Get(), text.data(), text.size(), MSG_NOSIGNAL) > 0 &&
           recv(m_channel.Get(), echo.data(), echo.size(), MSG_WAITALL) > 0 && echo == text;
}

}  // namespace oxel::test
