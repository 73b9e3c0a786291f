// Between the paths that the module speaks, with drive letters, and those of the system that the stand-ins run on.
// On Windows the two are one.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/WString.h"

namespace oxel::portable {

/// The host path that a Windows path spells, prefixed or not; nothing when it is malformed or on no drive.
/// It need not exist, and its letter case is not corrected.
std::optional<std::filesystem::path> ToHostPath(WStringView windowsPath);

/// The path on the drive whose root is nearest to it; nothing when no drive holds it. It need not exist.
std::optional<WString> ToWindowsPath(const std::filesystem::path& hostPath);

}  // namespace oxel::portable
