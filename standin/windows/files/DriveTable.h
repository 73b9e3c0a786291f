// The mapped drives and attached disks. Looking a drive up takes no lock.
#pragma once

#include <string>
#include <vector>

#include "standin/windows/Drives.h"

namespace oxel::standin {

inline constexpr DWORD SECTOR_SIZE = 512;
inline constexpr DWORD CLUSTER_SIZE = 4096;

/// Never changes and never goes away, not even when its letter is mapped anew.
struct Drive : DriveOptions {
    WCHAR letter = 0;
    std::string root;  ///< Absolute and without a last slash: empty for the host's own root.
    WString deviceName;
    WString guidPath;
};

const Drive* FindDrive(WCHAR letter);

/// In the order of their letters.
std::vector<const Drive*> AllDrives();

/// The image behind a name such as "PhysicalDrive0"; empty when there is none.
std::filesystem::path FindDisk(WStringView name);

void RemoveAllDrives();

}  // namespace oxel::standin
