/*
 * Sets up the emulated machine: a state folder, a drive that shows the host's root, and the
 * installer's registry entry. StartMachine() must run the steps in that order, and the image
 * functions then add a disk or a drive.
 */
#include "standin/host/Machine.h"

#include <cstdlib>
#include <stdexcept>

#include "standin/windows/Drives.h"
#include "standin/windows/StateFolder.h"
#include "standin/windows/TerminationPermit.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

/// The drive on which the module sees the host's whole file system.
constexpr WCHAR ROOT_DRIVE = TEXT('Z');

}  // namespace

const char* const DEFAULT_STATE_FOLDER_TEXT = "$XDG_STATE_HOME/hubServiceShell";

fs::path DefaultStateFolder() {
    // Only an absolute path counts. With XDG_STATE_HOME=state and HOME=/home/u, the result is
    // /home/u/.local/state/hubServiceShell.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return fs::path(state) / "hubServiceShell";
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? fs::path(home) / ".local/state/hubServiceShell" : fs::path();
}

fs::path StartMachine(const fs::path& stateFolder) {
    if (stateFolder.empty()) {
        throw std::runtime_error("there is no home folder: name a state folder with --state");
    }
    try {
        // A folder that is already in other use keeps its permissions; what is put into it is private anyway.
        if (fs::is_directory(stateFolder) && fs::is_empty(stateFolder)) {
            // Receives an error that is then ignored: the start goes on with the permissions as
            // they are.
            std::error_code notOurs;
            fs::permissions(stateFolder, fs::perms::owner_all, notOurs);
        }
        SetStateFolder(stateFolder);
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error("state folder " + stateFolder.string() + ": " + error.code().message());
    }
    MapDrive(ROOT_DRIVE, "/");
    // Comes after SetStateFolder(), since the registry is kept in the state folder.
    RecordInstallation();
    return fs::canonical(stateFolder);
}

void AttachDiskImage(const fs::path& image) {
    AttachDisk(0, image);
}

void AttachVolumeImage(WCHAR letter, const fs::path& image) {
    // The drive shows the folder around the image: /images/c.img puts /images at the drive's root.
    MapDrive(letter, image.parent_path(), {.image = image});
}

std::shared_ptr<const void> PermitTermination(std::uint32_t processId) {
    return std::make_shared<const TerminationPermit>(processId);
}

}  // namespace oxel::standin
