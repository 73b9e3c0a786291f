// A file or folder that the user named.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WString.h"

namespace oxel::standin {

struct Target {
    std::string given;           ///< As the user wrote it.
    std::filesystem::path path;  ///< Absolute and without links, which the actions rely on.
    WString windowsPath;
    bool isFolder = false;
    std::string problem;  ///< Why it cannot be scanned, or empty.
};

Target ResolveTarget(const std::string& given);

/// What follows `folder` in `path`, without a leading separator; nothing unless the path is the folder or lies in it.
/// Host paths are compared as their system spells them, patterns as the user wrote them.
template <typename Char>
std::optional<std::basic_string_view<Char>> PathBelow(std::basic_string_view<Char> folder,
                                                      std::basic_string_view<Char> path) {
    constexpr auto SEPARATOR = static_cast<Char>(std::filesystem::path::preferred_separator);
    if (!path.starts_with(folder)) {
        return std::nullopt;
    }
    path.remove_prefix(folder.size());
    if (path.empty() || folder.ends_with(SEPARATOR)) {
        return path;
    }
    return path.starts_with(SEPARATOR) ? std::optional(path.substr(1)) : std::nullopt;
}

/// Of two host paths.
inline std::optional<std::filesystem::path> PathBelow(const std::filesystem::path& folder,
                                                      const std::filesystem::path& path) {
    using View = std::basic_string_view<std::filesystem::path::value_type>;
    const auto rest = PathBelow(View(folder.native()), View(path.native()));
    return rest ? std::optional<std::filesystem::path>(*rest) : std::nullopt;
}

}  // namespace oxel::standin
