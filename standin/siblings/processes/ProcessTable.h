// What the system tells of the running processes. Any of them may end between two questions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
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

    [[nodiscard]] bool IsFile() const { return !name.empty() && !name.starts_with('['); }
};

enum class RegionDetail { Layout, Usage };

/// In ascending order.
[[nodiscard]] std::vector<ProcessId> ListProcesses();

/// False also for a process that has ended and waits for its parent.
[[nodiscard]] bool IsRunning(ProcessId id);

[[nodiscard]] bool IsKernelThread(ProcessId id);

/// 0 when it is not known.
[[nodiscard]] ProcessId ParentOf(ProcessId id);

/// Empty, with the reason in `error`, when it is hidden from this user or there is none, as for a kernel thread.
[[nodiscard]] std::filesystem::path ImageOf(ProcessId id, std::error_code& error);

/// The same as a Windows path.
[[nodiscard]] std::optional<WString> WindowsImageOf(ProcessId id);

/// The files that the process was started with, other than its program; only those named by a whole path on Windows,
/// where another process's current folder cannot be asked for.
[[nodiscard]] std::vector<std::filesystem::path> CommandLineFilesOf(ProcessId id);

/// Whether the path leads here to the file that the process has under it. It does not when the file has been deleted
/// or replaced since, or lies in a container.
[[nodiscard]] bool IsAtItsPath(ProcessId id, const std::filesystem::path& file);

/// The first region of each file that holds code, grown to the file's last one; the program's own first.
[[nodiscard]] std::vector<MemoryRegion> ModulesOf(ProcessId id, const std::filesystem::path& image);

/// In ascending order. Empty when they cannot be read.
[[nodiscard]] std::vector<MemoryRegion> RegionsOf(ProcessId id, RegionDetail detail = RegionDetail::Layout);

/// The memory of a process, open for reading; null when it cannot be opened.
using MemoryAccess = std::shared_ptr<const void>;
[[nodiscard]] MemoryAccess OpenMemory(ProcessId id);

/// The count of bytes read from the address on, up to the size of `into`; -1 when none can be read there, 0 when the
/// process has ended or become another program.
[[nodiscard]] std::int64_t ReadMemory(const MemoryAccess& memory, std::uint64_t address, std::span<std::uint8_t> into);

}  // namespace oxel::standin
