#include "standin/host/Streams.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>

#include "standin/portable/Text.h"

namespace oxel::standin {
namespace {

constexpr std::chrono::milliseconds STOP_CHECK_INTERVAL(100);
constexpr DWORD READ_SIZE = 0x10000;

/// Whether a read would now return without waiting for more than a stop could cut short.
bool InputReady(HANDLE input, const StopRequest& stop) {
    switch (GetFileType(input)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
                stop.WaitFor(STOP_CHECK_INTERVAL);
                return false;
            }
            return true;  // data, or an end or error that the read then gives
        }
        case FILE_TYPE_CHAR:
            return WaitForSingleObject(input, static_cast<DWORD>(STOP_CHECK_INTERVAL.count())) != WAIT_TIMEOUT;
        default:
            return true;
    }
}

}  // namespace

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    int count = 0;
    LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        arguments.push_back(portable::ToUtf8(wide[index]));
    }
    LocalFree(wide);
    return arguments;
}

void OccupyClosedStreams() {
    for (const int stream : {0, 1, 2}) {
        if (_get_osfhandle(stream) == -1) {
            _open("NUL", stream == 0 ? _O_WRONLY : _O_RDONLY);
        }
    }
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::error_code ReadStandardInput(const StopRequest& stop, std::size_t limit, std::string& content) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return {};  // no input at all reads as an empty one
    }
    while (!stop.Requested() && content.size() <= limit) {
        if (!InputReady(input, stop)) {
            continue;
        }
        char piece[READ_SIZE];
        DWORD count = 0;
        if (!ReadFile(input, piece, READ_SIZE, &count, nullptr)) {
            const DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF
                       ? std::error_code()
                       : std::error_code(static_cast<int>(error), std::system_category());
        }
        if (count == 0) {
            break;
        }
        content.append(piece, count);
    }
    return {};
}

}  // namespace oxel::standin
