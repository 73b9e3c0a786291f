// From a Windows path to the host file that it names. Whatever fails here has set the last error.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>
#include <type_traits>

#include "standin/windows/files/Descriptor.h"
#include "standin/windows/files/DriveTable.h"

namespace oxel::standin {

/// Also the current folder, as it is for every service.
inline constexpr WStringView SYSTEM_FOLDER = TEXT("C:\\Windows\\System32");
inline constexpr WStringView LONG_PATH_PREFIX = TEXT("\\\\?\\");
inline constexpr WStringView DEVICE_PREFIX = TEXT("\\\\.\\");
inline constexpr WStringView NATIVE_PREFIX = TEXT("\\??\\");

/// A path on a drive, spelt as the caller spelt it.
struct HostPath {
    const Drive* drive = nullptr;
    std::string text;

    /// The Windows path from the drive's root on, beginning with a backslash.
    [[nodiscard]] WString NameOnVolume() const;
};

/// A name in an open folder.
struct Location {
    Descriptor folder;
    std::string name;  ///< As it is on disk, or as it was asked for when nothing has that name.
};

bool IsNetworkPath(WStringView path);

/// What follows `\\.\`, `\\?\` or `\??\` when that is all there is: "C:", "PhysicalDrive0". Otherwise empty.
WStringView DeviceNameIn(WStringView path);

/// The drive that "C:" or "Volume{...}" names.
const Drive* FindVolume(WStringView name);

/// Does not look at the disk. No path leads above the root of its drive.
std::optional<HostPath> ParsePath(WStringView path);

/// Walks to the last folder of the path, taking each name exactly if it can and otherwise without regard to case.
/// Also reaches what lies deeper than the host's longest path.
std::optional<Location> Locate(const HostPath& path);

/// Runs `call(folder, name)`, a host call of the "at" family, on a file that exists, and gives its result.
/// A path that is spelt exactly costs that one call.
template <class Call>
int CallOn(const HostPath& path, Call call) {
    int result = call(AT_FDCWD, path.text.c_str());
    if (result < 0 && (errno == ENOENT || errno == ENAMETOOLONG)) {
        const std::optional<Location> location = Locate(path);
        if (!location) {
            return -1;
        }
        result = call(location->folder.Get(), location->name.c_str());
    }
    return HostCallSucceeded(result) ? result : -1;
}

/// Hands a text out as most Windows calls do: gives its length, or the capacity needed when it does not fit.
DWORD CopyOut(WStringView text, WCHAR* buffer, std::size_t capacity);

/// For the outputs that a caller may leave out.
template <class Value>
void StoreIfWanted(Value* output, const std::type_identity_t<Value>& value) {
    if (output) {
        *output = value;
    }
}

}  // namespace oxel::standin
