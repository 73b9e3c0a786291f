#include "standin/host/Streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace oxel::standin {
namespace {

constexpr int STOP_CHECK_INTERVAL_MS = 100;
constexpr std::size_t READ_SIZE = 0x10000;

}  // namespace

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    return {argv, argv + argc};
}

void OccupyClosedStreams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) < 0) {
            open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

std::error_code ReadStandardInput(const StopRequest& stop, std::size_t limit, std::string& content) {
    while (!stop.Requested() && content.size() <= limit) {
        if (pollfd input{STDIN_FILENO, POLLIN}; poll(&input, 1, STOP_CHECK_INTERVAL_MS) == 0) {
            continue;
        }
        char piece[READ_SIZE];
        const ssize_t count = read(STDIN_FILENO, piece, sizeof piece);
        if (count == 0) {
            break;
        }
        if (count > 0) {
            content.append(piece, count);
        } else if (errno != EINTR && errno != EAGAIN) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

}  // namespace oxel::standin
