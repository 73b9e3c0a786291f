// Asks the system-information sibling who signed a file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {

/// What a signer query allocates, in that order.
enum class SignerAllocation { Entries, Keys, KeysOfMoreEntries, LargerKeys };

struct SignerQuery {
    Status status{};
    std::size_t count = 0;  ///< Of the slots that were filled.
    std::optional<SignerAllocation> failedAllocation{};
};

/// Fills the first slots with the signers of a file, growing the buffers as the sibling asks. Nothing is logged.
[[nodiscard]] SignerQuery QuerySigners(const PluginInterfaceClass& systemInfo, const WCHAR* path,
                                       std::span<SignerSlot> slots);

}  // namespace oxel
