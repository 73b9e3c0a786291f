// Between the paths that the module speaks, with drive letters, and those of the system that the stand-ins run on.
// On Windows the two are one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/WString.h"

namespace oxel::portable {

/// The host path that a Windows path spells, prefixed or not; nothing when it is malformed or on no drive.
/// It need not exist, and its letter case is not corrected.
std::optional<std::filesystem::path> ToHostPath(WStringView windowsPath);

/// The path on the drive whose root is nearest to it; nothing when no drive holds it. It need not exist.
std::optional<WString> ToWindowsPath(const std::filesystem::path& hostPath);

/// The path of a file or folder that the user named, in UTF-8. On Windows a long-path prefix goes where the path opens
/// without it, since std::filesystem of this compiler does not know it.
std::filesystem::path PathOfOperand(std::string_view given);

/// A file name of the host as Windows spells it; on Linux, a byte that Windows would refuse travels as a private-use
/// character, so that no name escapes.
WString ToWindowsName(std::string_view hostName);

/// The absolute path of an existing file or folder, as std::filesystem::canonical gives it; on Windows also of a path
/// that keeps its long-path prefix, which std::filesystem of this compiler cannot resolve.
std::filesystem::path CanonicalPath(const std::filesystem::path& path, std::error_code& error);

/// Empty when this process may read the file, or list the folder; otherwise why not.
std::error_code CheckReadable(const std::filesystem::path& path);

/// A host path as text: in UTF-8 on Windows, and byte for byte as it is on Linux.
inline std::string NarrowText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

/// The host path that NarrowText gave.
inline std::filesystem::path FromNarrowText(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

}  // namespace oxel::portable
