#include "standin/windows/files/DriveTable.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "standin/windows/FileNames.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/files/HostPath.h"

namespace oxel::standin {
namespace {

constexpr unsigned LETTER_COUNT = 26;

constinit std::array<std::atomic<const Drive*>, LETTER_COUNT> g_drives{};

struct Storage {
    std::mutex mutex;
    std::deque<Drive> drives;
    std::map<WString, std::filesystem::path, std::less<>> disks;
};

/// LETTER_COUNT or more for anything but a letter.
unsigned IndexOf(WCHAR letter) {
    return static_cast<unsigned>(letter >= 'a' ? letter - 'a' : letter - 'A');
}

WString Digits(unsigned number) {
    return ToWindowsName(std::to_string(number));
}

/// Absolute, without "." or "..", and without a last slash.
std::string PlainForm(const std::filesystem::path& path) {
    std::filesystem::path plain;
    for (const auto& name : std::filesystem::absolute(path)) {
        plain /= name;
        if (name == "..") {  // What precedes it may be a link.
            std::error_code error;
            const auto resolved = std::filesystem::canonical(plain, error);
            plain = error ? plain : resolved;
        }
    }
    std::string text = plain.lexically_normal();
    text.erase(text.find_last_not_of('/') + 1);
    return text;
}

}  // namespace

void MapDrive(WCHAR letter, const std::filesystem::path& folder, DriveOptions options) {
    std::atomic<const Drive*>& slot = g_drives.at(IndexOf(letter));
    Drive drive{std::move(options), static_cast<WCHAR>('A' + IndexOf(letter)), PlainForm(folder), DeviceNameOf(letter),
                VolumeGuidPathOf(letter)};
    Storage& storage = Immortal<Storage>();
    const std::scoped_lock lock(storage.mutex);
    slot = &storage.drives.emplace_back(std::move(drive));
}

void AttachDisk(unsigned number, const std::filesystem::path& image) {
    Storage& storage = Immortal<Storage>();
    const std::scoped_lock lock(storage.mutex);
    storage.disks[TEXT("PhysicalDrive") + Digits(number)] = image;
}

WString DeviceNameOf(WCHAR letter) {
    return TEXT("\\Device\\HarddiskVolume") + Digits(IndexOf(letter) + 1);
}

WString VolumeGuidPathOf(WCHAR letter) {
    constexpr unsigned FIRST_OF_THREE_DIGITS = 101;
    return TEXT("\\\\?\\Volume{6f78656c-0000-4000-8000-000000000") + Digits(FIRST_OF_THREE_DIGITS + IndexOf(letter)) +
           TEXT("}");
}

const Drive* FindDrive(WCHAR letter) {
    const unsigned index = IndexOf(letter);
    return index < LETTER_COUNT ? g_drives[index].load() : nullptr;
}

std::vector<const Drive*> AllDrives() {
    std::vector<const Drive*> drives(g_drives.begin(), g_drives.end());
    std::erase(drives, nullptr);
    return drives;
}

std::filesystem::path FindDisk(WStringView name) {
    Storage& storage = Immortal<Storage>();
    const std::scoped_lock lock(storage.mutex);
    const auto found = storage.disks.find(name);
    return found == storage.disks.end() ? std::filesystem::path() : found->second;
}

void RemoveAllDrives() {
    Storage& storage = Immortal<Storage>();
    const std::scoped_lock lock(storage.mutex);
    std::ranges::fill(g_drives, nullptr);
    storage.disks.clear();
}

std::optional<WString> ToWindowsPath(const std::filesystem::path& hostPath) {
    if (hostPath.empty()) {
        return std::nullopt;
    }
    HostPath path{nullptr, PlainForm(hostPath) + '/'};
    for (const Drive* drive : AllDrives()) {
        if (path.text.starts_with(drive->root + '/') && (!path.drive || drive->root.size() > path.drive->root.size())) {
            path.drive = drive;
        }
    }
    if (!path.drive) {
        return std::nullopt;
    }
    return WString{path.drive->letter, ':'} + path.NameOnVolume();
}

std::optional<std::filesystem::path> ToHostPath(WStringView windowsPath) {
    const std::optional<HostPath> path = ParsePath(windowsPath);
    return path ? std::optional<std::filesystem::path>(path->text) : std::nullopt;
}

}  // namespace oxel::standin
