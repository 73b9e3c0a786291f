#include "standin/windows/system/ProcessStatus.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace oxel::standin {
namespace {

// Places in the status line, counted from behind the process's name.
constexpr std::size_t PARENT_FIELD = 1;
constexpr std::size_t USER_TIME_FIELD = 11;
constexpr std::size_t KERNEL_TIME_FIELD = 12;
constexpr std::size_t START_TIME_FIELD = 19;

FileTicks Read(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return ToFileTicks(ToFileTime(time));
}

FileTicks Jiffies(const std::string& count) {
    return std::stoll(count) * (FileTicks(std::chrono::seconds(1)) / sysconf(_SC_CLK_TCK));
}

}  // namespace

std::filesystem::path ProcessFolder(pid_t id) {
    return "/proc/" + std::to_string(id);
}

std::optional<ProcessStatus> ReadProcessStatus(pid_t id) {
    std::ostringstream content;
    content << std::ifstream(ProcessFolder(id) / "stat").rdbuf();
    const std::string line = content.str();
    // The name stands in brackets, and may hold anything, brackets too.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    const std::vector<std::string> fields(std::istream_iterator<std::string>{rest}, {});
    if (fields.size() <= START_TIME_FIELD) {
        return std::nullopt;
    }
    const FileTicks bootTime = UNIX_EPOCH + (Read(CLOCK_REALTIME) - Read(CLOCK_BOOTTIME));
    return ProcessStatus{.parentId = std::stoi(fields[PARENT_FIELD]),
                         .creationTime = ToFileTime(bootTime + Jiffies(fields[START_TIME_FIELD])),
                         .kernelTime = Jiffies(fields[KERNEL_TIME_FIELD]),
                         .userTime = Jiffies(fields[USER_TIME_FIELD])};
}

}  // namespace oxel::standin
