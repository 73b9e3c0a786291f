#include "standin/portable/Paths.h"

// Only whole paths name a file the same way wherever they are used: "C:x" and "\x" depend on the current folder.
std::optional<std::filesystem::path> oxel::portable::ToHostPath(WStringView windowsPath) {
    std::filesystem::path path(windowsPath);
    return path.is_absolute() ? std::optional(std::move(path)) : std::nullopt;
}

std::optional<oxel::WString> oxel::portable::ToWindowsPath(const std::filesystem::path& hostPath) {
    return hostPath.is_absolute() ? std::optional<WString>(hostPath.native()) : std::nullopt;
}
