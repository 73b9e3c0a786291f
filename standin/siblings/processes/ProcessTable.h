// What /proc tells of the running processes. Any of them may end between two questions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/WString.h"

namespace oxel::standin {

using ProcessId = std::uint32_t;

/// One mapping of an address space.
struct MemoryRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool readable = false;
    bool executable = false;
    std::string name;  ///< A file's path, a label such as "[heap]", or empty.

    // Known only with `RegionDetail::Usage`.
    bool touched = false;   ///< Some of its pages are in memory or in swap.
    bool isDevice = false;  ///< Not memory at all, but a window on hardware or on the kernel.

    [[nodiscard]] bool IsFile() const { return name.starts_with('/'); }
};

enum class RegionDetail { Layout, Usage };

/// In ascending order.
[[nodiscard]] std::vector<ProcessId> ListProcesses();

/// The entry of that name in the process's folder.
[[nodiscard]] std::filesystem::path ProcessEntry(ProcessId id, const char* name);

/// False also for a process that has ended and waits for its parent.
[[nodiscard]] bool IsRunning(ProcessId id);

[[nodiscard]] bool IsKernelThread(ProcessId id);

/// 0 when it is not known.
[[nodiscard]] ProcessId ParentOf(ProcessId id);

/// Empty, with the reason in `error`, when it is hidden from this user or there is none, as for a kernel thread.
[[nodiscard]] std::filesystem::path ImageOf(ProcessId id, std::error_code& error);

/// The same as a Windows path.
[[nodiscard]] std::optional<WString> WindowsImageOf(ProcessId id);

/// Without the program's name.
[[nodiscard]] std::vector<std::string> ArgumentsOf(ProcessId id);

/// In ascending order. Empty when they cannot be read.
[[nodiscard]] std::vector<MemoryRegion> RegionsOf(ProcessId id, RegionDetail detail = RegionDetail::Layout);

}  // namespace oxel::standin
