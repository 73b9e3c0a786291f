#include "standin/host/Target.h"

#include <unistd.h>

#include <cerrno>

#include "standin/portable/Paths.h"

namespace oxel::standin {

namespace fs = std::filesystem;

Target ResolveTarget(const std::string& given) {
    Target target{.given = given};
    std::error_code error;
    target.path = fs::canonical(given, error);
    if (!error && access(target.path.c_str(), R_OK) != 0) {
        error.assign(errno, std::generic_category());
    }
    if (error) {
        target.problem = error.message();
        return target;
    }
    target.isFolder = fs::is_directory(target.path, error);
    if (!target.isFolder && !fs::is_regular_file(target.path, error)) {
        target.problem = "neither a file nor a folder";
    }
    target.windowsPath = portable::ToWindowsPath(target.path).value();
    return target;
}

std::optional<std::string_view> PathBelow(std::string_view folder, std::string_view path) {
    if (!path.starts_with(folder)) {
        return std::nullopt;
    }
    path.remove_prefix(folder.size());
    if (path.empty() || folder.ends_with('/')) {
        return path;
    }
    return path.starts_with('/') ? std::optional(path.substr(1)) : std::nullopt;
}

}  // namespace oxel::standin
