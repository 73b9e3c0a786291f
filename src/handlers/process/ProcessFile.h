// A file that a process uses, read from any of the items of a process enumeration.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/WString.h"
#include "platform/enumeration/EnumRecords.h"

namespace oxel {

struct ProcessFile {
    WString path;
    WString processImagePath;
    DWORD processId = 0;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

/// The plain form of a path that may be in quotes, hold variables or have a prefix.
[[nodiscard]] WString NormalizedProcessPath(WStringView given);

/// Nothing, and a log line, for an item that lacks a path or is not about a process.
[[nodiscard]] std::optional<ProcessFile> ProcessFileOf(EnumRecordType type, const void* record);

}  // namespace oxel
