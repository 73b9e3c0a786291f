// Translates one file name between the host and Windows without loss, so that no name can escape a scan.
//
// A byte that Windows would refuse or give a meaning of its own travels as the private-use character U+F000 + byte:
// control characters, \ : * ? " < > |, the percent sign (which would be expanded as a variable), a last dot or blank,
// bytes that are not UTF-8, and the bytes of those private-use characters themselves. The result is always
// well-formed UTF-16, so it survives a trip through UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/WString.h"

namespace oxel::standin {

void AppendWindowsName(WString& path, std::string_view hostName);
WString ToWindowsName(std::string_view hostName);

/// False when Windows allows no such name, or when it would mean more than one name on the host.
[[nodiscard]] bool AppendHostName(std::string& path, WStringView windowsName);
std::optional<std::string> ToHostName(WStringView windowsName);

}  // namespace oxel::standin
