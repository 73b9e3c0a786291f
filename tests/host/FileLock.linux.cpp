/*
 * Takes permission bits away from a path when a lock is made and puts the former ones back when
 * its last owner goes. Moving a lock leaves a null pointer behind, so the bits are restored once.
 */
#include "FileLock.h"

#include <sys/stat.h>

#include <system_error>

namespace oxel::test {

namespace fs = std::filesystem;

/// The permissions are given back as they were.
struct FileLock::Lock {
    fs::path path;
    fs::perms before;

    // `path` is declared before `before`, so it is set when its status is read, and the old bits
    // are recorded before the change.
    Lock(fs::path changed, fs::perms permissions) : path(std::move(changed)), before(fs::status(path).permissions()) {
        fs::permissions(path, permissions);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
        std::error_code ignored;
        fs::permissions(path, before, ignored);
    }
};

FileLock FileLock::Unreadable(const fs::path& path) {
    return FileLock(std::make_unique<Lock>(path, fs::perms::none));
}

FileLock FileLock::Undeletable(const fs::path& file) {
    // Removing a file takes write permission on its folder, not on the file; execute stays so that
    // the file can still be reached.
    return FileLock(std::make_unique<Lock>(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec));
}

FileLock::FileLock(std::unique_ptr<Lock> lock) : m_lock(std::move(lock)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace oxel::test
