/*
 * Walks a tree through open directory descriptors, while m_folder keeps the matching Windows path
 * for the records. OfFolder sets that state and enters WalkFolder, which hands each entry to
 * VisitEntry, which comes back to WalkFolder for a subfolder. A stop travels up through all
 * levels, while a skip ends with the folder that it answers. What cannot be read is reported to
 * the listener, and the walk goes on.
 */
#include "standin/siblings/enumeration/FileWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "platform/ScopeExit.h"
#include "standin/portable/Paths.h"
#include "standin/windows/FileNames.h"

namespace oxel::standin {

/// Walks by open folders, so that renaming the folders above changes nothing.
struct FileWalk::Walker {
    static Status WalkFolder(FileWalk& walk, int parent, const char* name);
    static Status VisitEntry(FileWalk& walk, int folder, const char* name);
};

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

Status FileWalk::OfFile(WStringView path) {
    const std::optional<std::filesystem::path> file = portable::ToHostPath(path);
    struct stat facts {};
    // lstat looks at a link itself, not at its target, so a link is not found here, just as a
    // folder is not.
    if (!file || lstat(file->c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return OXEL_ERR_NOT_FOUND;
    }
    // For C:\a\b.txt the separator is at 4, which gives the folder C:\a and the name b.txt.
    const std::size_t separator = path.rfind(TEXT('\\'));
    m_folder = path.substr(0, separator);
    return SendFile(path.substr(separator + 1), static_cast<std::uint64_t>(facts.st_size));
}

Status FileWalk::OfFolder(WStringView path, bool recurse) {
    const std::optional<std::filesystem::path> folder = portable::ToHostPath(path);
    if (!folder) {
        return OXEL_ERR_NOT_FOUND;
    }
    m_recurse = recurse;
    m_folder = path.substr(0, path.find_last_not_of(TEXT('\\')) + 1);
    return Walker::WalkFolder(*this, AT_FDCWD, folder->c_str());
}

Status FileWalk::Walker::WalkFolder(FileWalk& walk, int parent, const char* name) {
    if (const Status answer = walk.SendFolder(); answer != OXEL_SUCCESS) {
        return answer == OXEL_ENUM_SKIP_FOLDER ? OXEL_SUCCESS : answer;
    }
    // Nothing below could be opened by its path. This also bounds the recursion.
    if (walk.m_folder.size() >= PATH_MAX) {
        return walk.Skip(walk.m_folder, std::make_error_code(std::errc::filename_too_long));
    }
    // The flags check the kind again at the open: an entry that has turned into a link or a file
    // since fstatat fails here and is reported, not followed.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return walk.Skip(walk.m_folder, LastError());
    }
    DIR* listing = fdopendir(folder);
    // After fdopendir succeeds, the descriptor belongs to the listing and closedir closes it too.
    // Only when it failed must the descriptor be closed by itself.
    const ScopeExit closeFolder([&] { listing != nullptr ? closedir(listing) : close(folder); });
    if (listing == nullptr) {
        return walk.Skip(walk.m_folder, LastError());
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and sets errno only for the latter.
        // The visit before may have left a value there, so it is cleared on each pass.
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            return errno == 0 ? OXEL_SUCCESS : walk.Skip(walk.m_folder, LastError());
        }
        if (VisitEntry(walk, folder, entry->d_name) == OXEL_ENUM_STOP) {
            return OXEL_ENUM_STOP;
        }
    }
}

Status FileWalk::Walker::VisitEntry(FileWalk& walk, int folder, const char* name) {
    if (name == std::string_view(".") || name == std::string_view("..")) {
        return OXEL_SUCCESS;
    }
    // Filled before fstatat, so that a failure can be reported under the entry's Windows name.
    walk.m_name.clear();
    AppendWindowsName(walk.m_name, name);
    struct stat facts {};
    if (fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        const std::error_code error = LastError();
        // An entry that was deleted after it was listed is no failure.
        return error == std::errc::no_such_file_or_directory
                   ? OXEL_SUCCESS
                   : walk.Skip(walk.m_folder + TEXT('\\') + walk.m_name, error);
    }
    if (S_ISREG(facts.st_mode)) {
        return walk.SendFile(walk.m_name, static_cast<std::uint64_t>(facts.st_size));
    }
    if (!S_ISDIR(facts.st_mode) || !walk.m_recurse) {
        return OXEL_SUCCESS;
    }
    // All levels share m_folder, so each cuts it back to its own length on the way out: C:\a grows
    // to C:\a\b for the subfolder and is C:\a again for the next entry.
    const ScopeExit leave([&walk, length = walk.m_folder.size()] { walk.m_folder.resize(length); });
    walk.m_folder.append(TEXT("\\")).append(walk.m_name);
    return WalkFolder(walk, folder, name);
}

}  // namespace oxel::standin
