#include "standin/portable/Paths.h"

#include "standin/windows/Drives.h"

// The Windows stand-in gives host folders their drive letters.
std::optional<std::filesystem::path> oxel::portable::ToHostPath(WStringView windowsPath) {
    return standin::ToHostPath(windowsPath);
}

std::optional<oxel::WString> oxel::portable::ToWindowsPath(const std::filesystem::path& hostPath) {
    return standin::ToWindowsPath(hostPath);
}
