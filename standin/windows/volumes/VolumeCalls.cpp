// The calls that describe drives and volumes.
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>

#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"
#include "standin/windows/files/FileFacts.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

// What a volume search handle stands for: the drives whose names it has yet to give out.
struct VolumeSearch final : KernelObject {
    std::vector<const Drive*> remaining;
};

// Sizes in bytes. What is available to an ordinary user can be less than what is free, as the host
// may reserve blocks.
struct Space {
    std::uint64_t available = 0;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

/// A null path means the current folder.
const Drive* DriveFor(std::string_view call, const WCHAR* path) {
    const WStringView name = path ? path : SYSTEM_FOLDER;
    // To the callers an injected fault looks like a path without a drive.
    const auto hostPath = FaultInjected(call, name) ? std::nullopt : ParsePath(name);
    return hostPath ? hostPath->drive : nullptr;
}

/// Windows opens the path as a folder, so a file's path, or a missing one, is refused.
bool NamesFolder(const WCHAR* path) {
    if (!path) {
        return true;
    }
    const std::optional<FileFacts> facts = FactsOf(WStringView(path));
    // The error is set here for something that exists but is no folder; a missing path has already
    // ended in empty facts.
    return facts && ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || Fail(ERROR_DIRECTORY, false));
}

std::optional<Space> SpaceOf(const Drive* drive) {
    struct statvfs status {};
    if (!drive || !HostCallSucceeded(statvfs((drive->root + '/').c_str(), &status))) {
        return std::nullopt;
    }
    // statvfs counts in units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes make 4096000.
    return Space{status.f_bavail * status.f_frsize, status.f_blocks * status.f_frsize,
                 status.f_bfree * status.f_frsize};
}

// Rounds down, and stops at the largest DWORD, since a plain cast would make a huge volume look
// small.
DWORD Clusters(std::uint64_t bytes) {
    return static_cast<DWORD>(std::min<std::uint64_t>(bytes / CLUSTER_SIZE, UINT32_MAX));
}

WString RootOf(const Drive& drive) {
    return {drive.letter, ':', '\\'};
}

// A result above the capacity means that the text did not fit, which these calls report as a
// failure rather than as the size needed.
BOOL CopyWhole(WStringView text, WCHAR* buffer, DWORD capacity) {
    return CopyOut(text, buffer, capacity) <= capacity ? TRUE : Fail(ERROR_FILENAME_EXCED_RANGE);
}

BOOL NextVolume(VolumeSearch& search, WCHAR* name, DWORD capacity) {
    if (search.remaining.empty()) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    const Drive* drive = search.remaining.front();
    search.remaining.erase(search.remaining.begin());
    // Windows ends volume names with a backslash, which guidPath lacks.
    return CopyWhole(drive->guidPath + TEXT('\\'), name, capacity);
}

}  // namespace

UINT GetDriveTypeW(const WCHAR* path) {
    // A network path is answered before the drive lookup, as it names no drive letter and does not
    // have to exist for this.
    if (IsNetworkPath(ViewOrEmpty(path))) {
        return DRIVE_REMOTE;
    }
    const Drive* drive = DriveFor(__func__, path);
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDriveStringsW(DWORD capacity, WCHAR* buffer) {
    WString roots;
    for (const Drive* drive : AllDrives()) {
        roots.append(RootOf(*drive)).push_back(0);
    }
    return FaultInjected(__func__) ? 0 : CopyOut(roots, buffer, capacity);
}

BOOL GetVolumePathNameW(const WCHAR* path, WCHAR* buffer, DWORD capacity) {
    const Drive* drive = DriveFor(__func__, path);
    // Whatever the depth of the path, the answer is the root of its drive; folders mounted from
    // elsewhere are not told apart.
    return drive && CopyWhole(RootOf(*drive), buffer, capacity);
}

BOOL GetVolumeInformationW(const WCHAR* root, WCHAR* label, DWORD labelCapacity, DWORD* serialNumber,
                           DWORD* longestName, DWORD* flags, WCHAR* fileSystem, DWORD fileSystemCapacity) {
    const Drive* drive = DriveFor(__func__, root);
    const std::optional<FileFacts> facts = drive ? FactsOf(HostPath{drive, drive->root + '/'}) : std::nullopt;
    if (!facts) {
        return FALSE;
    }
    CopyOut(TEXT(""), label, labelCapacity);
    // The host's device number, cut to 32 bits, serves as the serial number, so drives on one host
    // file system share it.
    StoreIfWanted(serialNumber, static_cast<DWORD>(facts->id.device));
    StoreIfWanted(longestName, NAME_MAX);
    StoreIfWanted(flags, 0);
    // The earlier values are already stored when the file system's name turns out not to fit and
    // the call fails.
    return !fileSystem || CopyWhole(drive->fileSystem, fileSystem, fileSystemCapacity);
}

BOOL GetDiskFreeSpaceW(const WCHAR* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters) {
    const std::optional<Space> space = SpaceOf(DriveFor(__func__, root));
    if (space) {
        StoreIfWanted(sectorsPerCluster, CLUSTER_SIZE / SECTOR_SIZE);
        StoreIfWanted(bytesPerSector, SECTOR_SIZE);
        // This is the caller's share, not all free space. The cluster size is a constant of its
        // own, and the host's block size plays no part in it.
        StoreIfWanted(freeClusters, Clusters(space->available));
        StoreIfWanted(totalClusters, Clusters(space->total));
    }
    return space.has_value();
}

BOOL GetDiskFreeSpaceExW(const WCHAR* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* free) {
    // The folder check comes first, so a file's path fails before the drive is asked for its
    // space. On failure the outputs stay untouched.
    const std::optional<Space> space = NamesFolder(path) ? SpaceOf(DriveFor(__func__, path)) : std::nullopt;
    if (space) {
        StoreIfWanted(available, {.QuadPart = space->available});
        StoreIfWanted(total, {.QuadPart = space->total});
        StoreIfWanted(free, {.QuadPart = space->free});
    }
    return space.has_value();
}

HANDLE FindFirstVolumeW(WCHAR* name, DWORD capacity) {
    auto search = std::make_shared<VolumeSearch>();
    search->remaining = AllDrives();
    // The search covers local volumes, so network drives are taken out before the first name is
    // given.
    std::erase_if(search->remaining, [](const Drive* drive) { return drive->type == DRIVE_REMOTE; });
    // The first name is part of opening the search. If it cannot be given, no handle keeps the
    // search and it ends with this call.
    return HandleFor(!FaultInjected(__func__) && NextVolume(*search, name, capacity) ? search : nullptr);
}

BOOL FindNextVolumeW(HANDLE handle, WCHAR* name, DWORD capacity) {
    const auto search = ObjectOf<VolumeSearch>(handle);
    return search && !FaultInjected(__func__) && NextVolume(*search, name, capacity);
}

BOOL FindVolumeClose(HANDLE search) {
    return RemoveHandleOf<VolumeSearch>(search);
}

DWORD QueryDosDeviceW(const WCHAR* name, WCHAR* buffer, DWORD capacity) {
    if (FaultInjected(__func__, ViewOrEmpty(name))) {
        return 0;
    }
    const Drive* drive = FindVolume(ViewOrEmpty(name));
    if (!drive) {
        return Fail<DWORD>(ERROR_FILE_NOT_FOUND);
    }
    // A list of one name: the count takes in both terminators.
    const DWORD length = CopyOut(drive->deviceName + WCHAR{}, buffer, capacity);
    // A device name of 23 characters becomes 24 with its own terminator, and the call returns 25.
    return length < capacity ? length + 1 : Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER);
}
