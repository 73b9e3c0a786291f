#include "standin/portable/Paths.h"

#include <unistd.h>

#include <cerrno>

#include "standin/windows/Drives.h"
#include "standin/windows/FileNames.h"

// The Windows stand-in gives host folders their drive letters.
std::optional<std::filesystem::path> oxel::portable::ToHostPath(WStringView windowsPath) {
    return standin::ToHostPath(windowsPath);
}

std::optional<oxel::WString> oxel::portable::ToWindowsPath(const std::filesystem::path& hostPath) {
    return standin::ToWindowsPath(hostPath);
}

std::filesystem::path oxel::portable::CanonicalPath(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::canonical(path, error);
}

std::error_code oxel::portable::CheckReadable(const std::filesystem::path& path) {
    // errno is read only once access has failed, since a success may leave an older error in it.
    return access(path.c_str(), R_OK) == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
}

oxel::WString oxel::portable::ToWindowsName(std::string_view hostName) {
    return standin::ToWindowsName(hostName);
}

std::filesystem::path oxel::portable::PathOfOperand(std::string_view given) {
    // The bytes become the path unchanged, with no check that they are UTF-8.
    return given;
}
