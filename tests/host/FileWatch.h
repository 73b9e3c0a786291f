// Tells a test when another process has begun to use a file, by the system's own notice of it.
#pragma once

#include <filesystem>
#include <memory>

namespace oxel::test {

class FileWatch {
public:
    /// Watches the file, or each file in the folder, from now on. Throws where the system does not see use.
    explicit FileWatch(const std::filesystem::path& watched);
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    ~FileWatch();

    /// Waits until what is watched has been opened or read since this was made. False when nothing was heard of it
    /// within a minute.
    bool WaitForUse();

    /// Whether the system tells of such use at all. Windows tells only of changes, and of a file's last access time,
    /// which it does not keep by default; Wine tells of no access.
    static bool SeesUse();

private:
    struct Watch;  ///< What each system holds of it.
    std::unique_ptr<Watch> m_watch;
};

}  // namespace oxel::test
