// What a feedback says about a process. Each lookup asks the system-information sibling first, then Windows.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"
#include "platform/abi/Digests.h"

namespace oxel {

/// 0 when none is found.
[[nodiscard]] std::uint32_t GetParentProcessId(std::uint32_t processId, const PluginInterfaceClass& systemInfo);

[[nodiscard]] std::optional<WString> GetFeedbackProcessImagePath(std::uint32_t processId,
                                                                 const PluginInterfaceClass& systemInfo);

/// The size and the SHA-1 of a process's image, as far as they can be had.
struct ImageIdentity {
    std::uint32_t size = 0;
    std::optional<Sha1Digest> sha1{};
};

/// What stands for a path that was not found.
inline constexpr WStringView UNKNOWN_IMAGE_PATH = TEXT("Unknown");

/// Without a path only the sibling is asked. `lfa` may be null.
[[nodiscard]] ImageIdentity IdentifyImage(std::uint32_t processId, const std::optional<WString>& path,
                                          const PluginInterfaceClass& systemInfo, const PluginInterfaceClass* lfa);

}  // namespace oxel
