/*
 * Lays out a host folder as the machine's C: drive and remembers it as the state folder. Setting
 * the folder also plays the part of a restart: it carries out the deletions that DeleteAtRestart
 * has listed in that folder since. A mutex guards the remembered path.
 */
#include "standin/windows/StateFolder.h"

#include <fstream>
#include <mutex>

#include "standin/windows/core/Immortal.h"
#include "standin/windows/files/DriveTable.h"
#include "standin/windows/files/Restart.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

constexpr const char* SYSTEM_DRIVE = "drive_c";
constexpr const char* PENDING_DELETIONS = "drive_c/Windows/pending-deletions";  // Host paths, each ended by a NUL.
constexpr const char* INSTALLED_FOLDERS[] = {
    "Program Files/Quorvane/OXEL/backup",
    "ProgramData/Quorvane/OXEL/data/10012",
    "ProgramData/Quorvane/OXEL/quarantine",
    "ProgramData/Quorvane/OXEL/temp/virus",
    "Windows/System32",
    "Windows/Temp",
};

struct State {
    std::mutex mutex;
    fs::path folder;
};

void CarryOutDeletions(const fs::path& list) {
    std::error_code ignored;
    std::ifstream paths(list);
    // A last entry without its NUL ends at the end of the file and is skipped, so a path that was
    // only partly written deletes nothing.
    for (std::string path; std::getline(paths, path, '\0') && !paths.eof();) {
        fs::remove(path, ignored);
    }
    // Removed so that a later start does not delete new files of the same names.
    fs::remove(list, ignored);
}

}  // namespace

void SetStateFolder(const fs::path& folder) {
    const fs::path state = fs::absolute(folder);
    // A path with a trailing slash has no file name, and its first parent is the folder itself:
    // for "/x/state/" it takes two steps to reach "/x".
    fs::create_directories(state.has_filename() ? state.parent_path() : state.parent_path().parent_path());
    // True only if the folder is new, so one that already exists keeps its permissions.
    if (fs::create_directory(state)) {
        fs::permissions(state, fs::perms::owner_all);
    }
    const fs::path systemDrive = state / SYSTEM_DRIVE;
    fs::create_directory(systemDrive);
    fs::permissions(systemDrive, fs::perms::owner_all);  // Backups and quarantine stay private in any state folder.
    for (const char* installed : INSTALLED_FOLDERS) {
        fs::create_directories(systemDrive / installed);
    }
    CarryOutDeletions(state / PENDING_DELETIONS);

    RemoveAllDrives();
    MapDrive('C', systemDrive);
    auto& machine = Immortal<State>();
    const std::scoped_lock lock(machine.mutex);
    machine.folder = state;
}

fs::path StateFolder() {
    auto& machine = Immortal<State>();
    const std::scoped_lock lock(machine.mutex);
    return machine.folder;
}

bool DeleteAtRestart(const std::string& hostPath) {
    auto& machine = Immortal<State>();
    const std::scoped_lock lock(machine.mutex);
    // Fails until a state folder is set. Entries are appended, so earlier ones stay, and the flush
    // brings a write error to light before the result is taken.
    return !machine.folder.empty() && std::ofstream(machine.folder / PENDING_DELETIONS, std::ios::app)
                                          << hostPath << '\0' << std::flush;
}

}  // namespace oxel::standin
