#include "standin/siblings/processes/ProcessTable.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "standin/portable/Paths.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

/// The value of a line such as "PPid:\t1" in the process's status; empty when there is none.
std::string StatusField(ProcessId id, std::string_view label) {
    std::ifstream status(ProcessEntry(id, "status"));
    std::string value;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(label)) {
            std::istringstream(line.substr(label.size())) >> value;
            break;
        }
    }
    return value;
}

/// 0 unless the whole text is a number.
ProcessId ParseId(std::string_view text) {
    ProcessId id = 0;
    return std::from_chars(text.begin(), text.end(), id).ptr == text.end() ? id : 0;
}

/// "7f00-7f80 r-xp 00000000 08:01 1234    /usr/lib/libc.so.6"
MemoryRegion ParseRegion(const std::string& line) {
    MemoryRegion region;
    std::istringstream fields(line);
    char dash = 0;
    std::string rights;
    std::string skipped;
    fields >> std::hex >> region.start >> dash >> region.end >> rights >> skipped >> skipped >> skipped >> std::ws;
    std::getline(fields, region.name);
    region.readable = rights.starts_with('r');
    region.executable = rights.find('x') != std::string::npos;
    return region;
}

/// "Rss:  12 kB", or "VmFlags: rd wr io".
void ParseUsage(std::string_view label, const std::string& values, MemoryRegion& region) {
    if (label == "Rss:" || label == "Swap:" || label == "Shared_Hugetlb:" || label == "Private_Hugetlb:") {
        region.touched = region.touched || values.find_first_of("123456789") != std::string::npos;
    } else if (label == "VmFlags:") {
        region.isDevice = values.find(" io") != std::string::npos || values.find(" pf") != std::string::npos;
    }
}

}  // namespace

std::vector<ProcessId> ListProcesses() {
    std::vector<ProcessId> ids;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        if (const ProcessId id = ParseId(entry->path().filename().native()); id != 0) {
            ids.push_back(id);
        }
    }
    std::ranges::sort(ids);
    return ids;
}

fs::path ProcessEntry(ProcessId id, const char* name) {
    return fs::path("/proc") / std::to_string(id) / name;
}

bool IsRunning(ProcessId id) {
    const std::string state = StatusField(id, "State:");
    const bool firstThreadEnded = state == "Z" || state == "X";
    return !state.empty() && (!firstThreadEnded || ParseId(StatusField(id, "Threads:")) > 1);
}

bool IsKernelThread(ProcessId id) {
    // It has no address space. Nor, as far as its status tells, has a process whose first thread has ended.
    return StatusField(id, "VmSize:").empty() && StatusField(id, "State:") != "Z";
}

ProcessId ParentOf(ProcessId id) {
    return ParseId(StatusField(id, "PPid:"));
}

fs::path ImageOf(ProcessId id, std::error_code& error) {
    return fs::read_symlink(ProcessEntry(id, "exe"), error);
}

std::optional<WString> WindowsImageOf(ProcessId id) {
    std::error_code error;
    const fs::path image = ImageOf(id, error);
    return error ? std::nullopt : portable::ToWindowsPath(image);
}

std::vector<std::string> ArgumentsOf(ProcessId id) {
    std::ifstream commandLine(ProcessEntry(id, "cmdline"));
    std::string argument;
    std::getline(commandLine, argument, '\0');
    std::vector<std::string> arguments;
    while (std::getline(commandLine, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

std::vector<MemoryRegion> RegionsOf(ProcessId id, RegionDetail detail) {
    std::ifstream map(ProcessEntry(id, detail == RegionDetail::Usage ? "smaps" : "maps"));
    std::vector<MemoryRegion> regions;
    for (std::string line; std::getline(map, line);) {
        const std::string_view label = std::string_view(line).substr(0, line.find(' '));
        if (!label.ends_with(':')) {
            regions.push_back(ParseRegion(line));
        } else if (!regions.empty()) {
            ParseUsage(label, line.substr(label.size()), regions.back());
        }
    }
    return map.bad() ? std::vector<MemoryRegion>() : regions;
}

}  // namespace oxel::standin
