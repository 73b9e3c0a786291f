#include "standin/portable/Paths.h"

#include <windows.h>

#include "standin/portable/Text.h"

// Only whole paths name a file the same way wherever they are used: "C:x" and "\x" depend on the current folder.
std::optional<std::filesystem::path> oxel::portable::ToHostPath(WStringView windowsPath) {
    std::filesystem::path path(windowsPath);
    return path.is_absolute() ? std::optional(std::move(path)) : std::nullopt;
}

std::optional<oxel::WString> oxel::portable::ToWindowsPath(const std::filesystem::path& hostPath) {
    return hostPath.is_absolute() ? std::optional<WString>(hostPath.native()) : std::nullopt;
}

// Opening for what a scan does is the only sure test: the rights may come from a group, or be taken by a deny entry.
std::error_code oxel::portable::CheckReadable(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    CloseHandle(file);
    return {};
}

oxel::WString oxel::portable::ToWindowsName(std::string_view hostName) {
    return ToUtf16(hostName);
}
