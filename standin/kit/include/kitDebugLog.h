// Stands in for the platform's logging library.
#pragma once

#include <windows.h>

#include <cstdint>

using LogHandle = void*;

extern "C" {

/// Null when logging is not available.
LogHandle Log_GetDefaultHandle() noexcept;

/// The lowest level that `module` writes; 0 when it writes nothing.
std::uint32_t Log_GetLogLevel(LogHandle handle, const WCHAR* module) noexcept;

/// Writes one line. `text` is not terminated, and null when it is empty.
void Log_Flush(LogHandle handle, const WCHAR* module, std::uint32_t level, const WCHAR* file, std::uint32_t line,
               const WCHAR* text, std::uint32_t textBytes) noexcept;
}
