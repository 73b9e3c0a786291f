#include "FileLock.h"

#include <windows.h>

#include <system_error>

#include "utility/kitCommon/ScopedHandle.h"

namespace oxel::test {

namespace fs = std::filesystem;

/// A handle whose share mode turns others away; what it does not share, nobody else can open the file for.
struct FileLock::Lock {
    ScopedHandle handle;

    Lock(const fs::path& path, DWORD shared)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, shared, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr)) {
        if (!handle) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), path.string());
        }
    }
};

FileLock FileLock::Unreadable(const fs::path& path) {
    return FileLock(std::make_unique<Lock>(path, 0));
}

FileLock FileLock::Undeletable(const fs::path& file) {
    return FileLock(std::make_unique<Lock>(file, FILE_SHARE_READ));
}

FileLock::FileLock(std::unique_ptr<Lock> lock) : m_lock(std::move(lock)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace oxel::test
