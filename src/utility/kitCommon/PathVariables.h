// The variables of configured paths: the product's own `%oxel_*%` names and a fixed set of Windows' variables.
// Their values are those of the moment when the module was loaded.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/WString.h"

namespace oxel {

/// Replaces the known variables, whose names must be written in their exact case; others stay as they are.
/// False when a percent sign is unpaired (nothing is replaced then) or a variable is empty. `out` may be `in`.
bool GetFullEnvVarString(const WString& in, WString& out, bool collapseDoublePercent);

/// From one percent sign through the next.
struct EnvVarItem {
    std::size_t position = 0;
    std::size_t length = 0;
};

/// Appends the items of a text from left to right; false when a percent sign is unpaired.
bool ExpandEnvVarItems(WStringView text, std::vector<EnvVarItem>& items);

/// Expands the process's present environment in place. A failure leaves the text, and the reason as the last error.
bool ExpandEnvironment(WString& text);

/// As `ExpandEnvironment`; the text itself when that fails.
[[nodiscard]] WString ExpandSystemEnvVar(WString text);

/// Empty on failure.
[[nodiscard]] WString GetShellFolderPath(int csidl);

/// As the registry has it, or else the folder of the host service; empty on failure.
[[nodiscard]] WString GetOxelInstallPath();

// These end with a backslash.
[[nodiscard]] WString GetOxelDataPath();
[[nodiscard]] WString GetOxelTempPath();
[[nodiscard]] WString GetOxelQuarantinePath();
[[nodiscard]] WString GetOxelVirusPath();
[[nodiscard]] WString GetOxelKrbDataPath();

}  // namespace oxel
