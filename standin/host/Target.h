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

/// What follows `folder` in `path`, without a leading slash; nothing unless the path is the folder or lies in it.
std::optional<std::string_view> PathBelow(std::string_view folder, std::string_view path);

}  // namespace oxel::standin
