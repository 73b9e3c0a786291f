// What the system-information sibling, or failing that Windows, can tell about a process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {

/// The kernel's own process, which has no image file.
inline constexpr std::uint32_t SYSTEM_PROCESS_ID = 4;

// These ask the sibling, which need not be acquired. They log nothing: each caller has its own words for a failure.

/// What was not asked for, and everything after a failure, means nothing.
struct ProcessDescription {
    Status status{};
    WString imagePath{};
    WString commandLine{};
    SiProcessDetails details{};
};

/// The image path and the parent.
[[nodiscard]] ProcessDescription QueryProcessImage(const PluginInterfaceClass& systemInfo, DWORD processId);
[[nodiscard]] std::optional<WString> QueryProcessImagePath(const PluginInterfaceClass& systemInfo, DWORD processId);

/// The sibling's fuller query, which can also give the command line.
[[nodiscard]] ProcessDescription QueryProcessInfo(const PluginInterfaceClass& systemInfo, DWORD processId,
                                                  Flags<SiProcessField> fields);

struct ProcessChain {
    Status status;
    std::unique_ptr<std::vector<ProcessChainRecord>> processes;  ///< Never null.
};

/// The process and its ancestors.
[[nodiscard]] ProcessChain QueryProcessChain(const PluginInterfaceClass& systemInfo, DWORD processId);

/// Asks Windows. A failure is logged.
[[nodiscard]] std::optional<WString> ReadProcessImagePath(DWORD processId);

}  // namespace oxel
