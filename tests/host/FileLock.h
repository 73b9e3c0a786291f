// Keeps the host from a file or a folder of the test's, each system in its own way, for as long as it lives.
#pragma once

#include <filesystem>
#include <memory>

namespace oxel::test {

class FileLock {
public:
    /// The file cannot be opened to be read, nor the folder to be listed; either can still be found. On Linux by its
    /// permissions, on Windows by a handle that shares nothing with anyone.
    static FileLock Unreadable(const std::filesystem::path& path);
    /// The file can be read but not removed. On Linux by its folder's permissions, on Windows by a handle that does not
    /// share its deletion.
    static FileLock Undeletable(const std::filesystem::path& file);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

private:
    struct Lock;  ///< What each system changed or holds.
    explicit FileLock(std::unique_ptr<Lock> lock);
    std::unique_ptr<Lock> m_lock;
};

}  // namespace oxel::test
