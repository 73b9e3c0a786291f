// The two ways to learn the program file of a process. Callers try the first, then the second.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"

namespace oxel {

/// Asks the system-information sibling, which need not be acquired.
[[nodiscard]] std::optional<WString> QueryProcessImagePath(const PluginInterfaceClass& sysInfo, DWORD processId);

/// Asks Windows. A failure is logged.
[[nodiscard]] std::optional<WString> ReadProcessImagePath(DWORD processId);

}  // namespace oxel
