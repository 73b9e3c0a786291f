// Gives host folders their drive letters, and translates whole paths between the two worlds.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <windows.h>

#include "platform/WString.h"

namespace oxel::standin {

class ChangeJournal;

struct DriveOptions {
    UINT type = DRIVE_FIXED;
    WString fileSystem = TEXT("NTFS");
    std::shared_ptr<ChangeJournal> journal{};  ///< Without one the drive has no journal and cannot get one.
    std::filesystem::path image{};             ///< A regular file: the sectors that `\\.\X:` reads and writes.
};

/// Makes `folder` the root of the drive with this letter, in place of whatever had the letter before.
void MapDrive(WCHAR letter, const std::filesystem::path& folder, DriveOptions options = {});

/// Makes a regular file the sectors of `\\.\PhysicalDrive<number>`.
void AttachDisk(unsigned number, const std::filesystem::path& image);

/// `\Device\HarddiskVolume3` for C.
WString DeviceNameOf(WCHAR letter);

/// `\\?\Volume{...}`, without a trailing backslash.
WString VolumeGuidPathOf(WCHAR letter);

/// The path on the drive whose root is nearest to it; nothing when no drive holds it. It need not exist.
std::optional<WString> ToWindowsPath(const std::filesystem::path& hostPath);

/// The host path that a Windows path spells, prefixed or not; nothing when it is malformed or on no drive.
/// It need not exist, and its letter case is not corrected.
std::optional<std::filesystem::path> ToHostPath(WStringView windowsPath);

}  // namespace oxel::standin
