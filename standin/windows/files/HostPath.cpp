#include "standin/windows/files/HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "standin/windows/FileNames.h"
#include "standin/windows/core/Errors.h"

namespace oxel::standin {
namespace {

bool IsSeparator(WCHAR c) {
    return c == '\\' || c == '/';
}

bool EqualIgnoringCase(WStringView left, WStringView right) {
    return left.size() == right.size() && _wcsnicmp(left.data(), right.data(), left.size()) == 0;
}

bool RemovePrefix(WStringView& path) {
    const bool prefixed =
        path.starts_with(LONG_PATH_PREFIX) || path.starts_with(NATIVE_PREFIX) || path.starts_with(DEVICE_PREFIX);
    path.remove_prefix(prefixed ? LONG_PATH_PREFIX.size() : 0);
    return prefixed;
}

/// Takes the first name off the path, with the separator behind it.
WStringView TakeName(WStringView& path) {
    const WStringView name(path.begin(), std::ranges::find_if(path, IsSeparator));
    path.remove_prefix(std::min(name.size() + 1, path.size()));
    return name;
}

std::string_view TakeName(std::string_view& path) {
    const std::string_view name = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(name.size() + 1, path.size()));
    return name;
}

/// Without a prefix, Windows drops the dots and blanks at the end of a name.
std::optional<HostPath> PathOnDrive(const Drive* drive, WStringView names, bool prefixed) {
    if (!drive) {
        return Fail<std::optional<HostPath>>(ERROR_PATH_NOT_FOUND);
    }
    HostPath path{drive, {}};
    path.text.reserve(drive->root.size() + names.size() + 1);
    path.text = drive->root;
    while (!names.empty()) {
        WStringView name = TakeName(names);
        if (name == TEXT("..")) {
            path.text.resize(path.text.size() > drive->root.size() ? path.text.rfind('/') : path.text.size());
            continue;
        }
        while (!name.empty() && (name == TEXT(".") || (!prefixed && (name.back() == '.' || name.back() == ' ')))) {
            name.remove_suffix(1);
        }
        if (!name.empty() && !AppendHostName(path.text += '/', name)) {
            return Fail<std::optional<HostPath>>(ERROR_INVALID_NAME);
        }
    }
    if (path.text.size() == drive->root.size()) {
        path.text += '/';
    }
    return path;
}

std::optional<HostPath> PathOnDevice(WStringView path) {
    for (const Drive* drive : AllDrives()) {
        if (path.starts_with(drive->deviceName + TEXT('\\'))) {
            return PathOnDrive(drive, path.substr(drive->deviceName.size()), true);
        }
    }
    return Fail<std::optional<HostPath>>(ERROR_PATH_NOT_FOUND);
}

/// The name as the folder spells it. Of several that differ only in case, always the same one.
std::string SpellingIn(const Descriptor& folder, const std::string& name) {
    struct stat status {};
    if (fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        return name;
    }
    const int listing = openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(listing < 0 ? nullptr : fdopendir(listing), closedir);
    const WString wanted = ToWindowsName(name);
    std::string found;
    while (const dirent* entry = entries ? readdir(entries.get()) : nullptr) {
        if (EqualIgnoringCase(ToWindowsName(entry->d_name), wanted) && (found.empty() || entry->d_name < found)) {
            found = entry->d_name;
        }
    }
    return found.empty() ? name : found;
}

}  // namespace

WString HostPath::NameOnVolume() const {
    WString result;
    for (auto names = std::string_view(text).substr(drive->root.size() + 1); !names.empty();) {
        AppendWindowsName(result += '\\', TakeName(names));
    }
    return result.empty() ? TEXT("\\") : result;
}

bool IsNetworkPath(WStringView path) {
    if (RemovePrefix(path)) {
        return EqualIgnoringCase(TakeName(path), TEXT("UNC"));
    }
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

WStringView DeviceNameIn(WStringView path) {
    return RemovePrefix(path) && std::ranges::none_of(path, IsSeparator) ? path : WStringView();
}

const Drive* FindVolume(WStringView name) {
    if (name.size() == 2 && name[1] == ':') {
        return FindDrive(name[0]);
    }
    for (const Drive* drive : AllDrives()) {
        if (EqualIgnoringCase(WStringView(drive->guidPath).substr(LONG_PATH_PREFIX.size()), name)) {
            return drive;
        }
    }
    return nullptr;
}

std::optional<HostPath> ParsePath(WStringView path) {
    if (path.empty() || IsNetworkPath(path)) {
        return Fail<std::optional<HostPath>>(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_BAD_NETPATH);
    }
    if (RemovePrefix(path)) {
        const Drive* drive = FindVolume(TakeName(path));
        return PathOnDrive(drive, path, true);
    }
    if (path.size() >= 2 && path[1] == ':') {
        return PathOnDrive(FindDrive(path[0]), path.substr(2), false);
    }
    if (path.starts_with(TEXT("\\Device\\"))) {
        return PathOnDevice(path);
    }
    if (IsSeparator(path[0])) {
        return PathOnDrive(FindDrive(SYSTEM_FOLDER[0]), path, false);
    }
    return ParsePath(WString(SYSTEM_FOLDER).append(1, '\\').append(path));
}

std::optional<Location> Locate(const HostPath& path) {
    constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
    auto names = std::string_view(path.text).substr(path.drive->root.size() + 1);
    Location location{Descriptor(open((path.drive->root + '/').c_str(), FOLDER_FLAGS)), "."};
    while (location.folder && !names.empty()) {
        location.name = SpellingIn(location.folder, std::string(TakeName(names)));
        if (!names.empty()) {
            location.folder = Descriptor(openat(location.folder.Get(), location.name.c_str(), FOLDER_FLAGS));
        }
    }
    if (!HostCallSucceeded(location.folder.Get())) {
        const DWORD error = GetLastError();
        return Fail<std::optional<Location>>(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    return location;
}

DWORD CopyOut(WStringView text, WCHAR* buffer, std::size_t capacity) {
    if (!buffer || text.size() >= capacity) {
        return static_cast<DWORD>(text.size() + 1);
    }
    WString::traits_type::move(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

}  // namespace oxel::standin
