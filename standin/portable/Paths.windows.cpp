#include "standin/portable/Paths.h"

#include <windows.h>

#include "standin/portable/Text.h"

namespace {

/// Only whole paths name a file the same way wherever they are used: "C:x" and "\\x" depend on the current folder.
/// std::filesystem of this compiler takes neither "\\\\?\\" nor UNC paths for absolute, so the test is spelt out.
bool IsWholePath(oxel::WStringView path) {
    const bool hasDrive = path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
                          path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    return hasDrive || path.starts_with(L"\\\\");
}

}  // namespace

/// The same path for both spellings, "\\\\?\\C:\\x" and "C:\\x", so that what the module reports can be matched with
/// what the user named; a path that is too long to open without its prefix keeps it.
std::optional<std::filesystem::path> oxel::portable::ToHostPath(WStringView windowsPath) {
    constexpr WStringView LONG_PREFIX = L"\\\\?\\";
    constexpr WStringView LONG_UNC_PREFIX = L"\\\\?\\UNC\\";
    if (!IsWholePath(windowsPath)) {
        return std::nullopt;
    }
    if (windowsPath.size() < MAX_PATH && windowsPath.starts_with(LONG_UNC_PREFIX)) {
        return WString(L"\\\\").append(windowsPath.substr(LONG_UNC_PREFIX.size()));
    }
    if (windowsPath.size() < MAX_PATH && windowsPath.starts_with(LONG_PREFIX) &&
        IsWholePath(windowsPath.substr(LONG_PREFIX.size()))) {
        return WString(windowsPath.substr(LONG_PREFIX.size()));
    }
    return WString(windowsPath);
}

std::optional<oxel::WString> oxel::portable::ToWindowsPath(const std::filesystem::path& hostPath) {
    return IsWholePath(hostPath.native()) ? std::optional<WString>(hostPath.native()) : std::nullopt;
}

// PathOfOperand leaves the prefix only on a path too long to open without it, and std::filesystem of this compiler
// resolves no such path. On Windows it resolves no link either: it makes a path absolute and normal, and checks that it
// exists. A prefixed path is absolute and normal already, so it is taken as it is once it is known to exist, with the
// error told in the words std::filesystem has for it.
std::filesystem::path oxel::portable::CanonicalPath(const std::filesystem::path& path, std::error_code& error) {
    if (!path.native().starts_with(L"\\\\?\\")) {
        return std::filesystem::canonical(path, error);
    }
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const auto failure = static_cast<int>(GetLastError());
        const std::error_condition generic = std::system_category().default_error_condition(failure);
        error = generic.category() == std::generic_category()
                    ? std::error_code(generic.value(), std::generic_category())
                    : std::error_code(failure, std::system_category());
        return {};
    }
    error.clear();
    return path;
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

std::filesystem::path oxel::portable::PathOfOperand(std::string_view given) {
    const WString wide = ToUtf16(given);
    return ToHostPath(wide).value_or(std::filesystem::path(wide));
}
