#include "standin/siblings/processes/ProcessTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "standin/portable/Paths.h"
#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

/// The entry of that name in the process's folder.
fs::path ProcessEntry(ProcessId id, const char* name) {
    return fs::path("/proc") / std::to_string(id) / name;
}

/// Without the program's name.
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

std::vector<fs::path> CommandLineFilesOf(ProcessId id) {
    std::vector<fs::path> files;
    for (const std::string& argument : ArgumentsOf(id)) {
        std::error_code error;
        fs::path file = fs::canonical(ProcessEntry(id, "cwd") / argument, error);
        if (!error) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

bool IsAtItsPath(ProcessId id, const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return false;
    }
    return fs::read_symlink(ProcessEntry(id, "ns/mnt"), error) == fs::read_symlink("/proc/self/ns/mnt", error) ||
           fs::equivalent(file, ProcessEntry(id, "root") / file.relative_path(), error);
}

std::vector<MemoryRegion> ModulesOf(ProcessId id, const fs::path& image) {
    std::vector<MemoryRegion> modules;
    for (const MemoryRegion& region : RegionsOf(id)) {
        if (!region.IsFile()) {
            continue;
        }
        if (modules.empty() || modules.back().name != region.name) {
            modules.push_back(region);
        }
        modules.back().end = region.end;
        modules.back().executable |= region.executable;
    }
    std::erase_if(modules, [](const MemoryRegion& module) { return !module.executable; });
    std::stable_partition(modules.begin(), modules.end(),
                          [&](const MemoryRegion& module) { return module.name == image; });
    return modules;
}

MemoryAccess OpenMemory(ProcessId id) {
    auto memory = std::make_shared<const Descriptor>(open(ProcessEntry(id, "mem").c_str(), O_RDONLY | O_CLOEXEC));
    return *memory ? memory : nullptr;
}

std::int64_t ReadMemory(const MemoryAccess& memory, std::uint64_t address, std::span<std::uint8_t> into) {
    const int file = static_cast<const Descriptor*>(memory.get())->Get();
    return pread(file, into.data(), into.size(), static_cast<off_t>(address));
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
