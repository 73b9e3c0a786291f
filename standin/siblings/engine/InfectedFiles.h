// Which file each detection was made in. The module hands the action manager only a path, and by then another file
// may have been moved there.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace oxel::standin {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

/// Called from any thread.
class InfectedFiles {
public:
    void Note(const std::filesystem::path& path, FileIdentity file) {
        const std::lock_guard lock(m_mutex);
        m_files[path] = file;
    }

    /// Whether the path now leads to another file than the one that was noted last.
    [[nodiscard]] bool WasReplaced(const std::filesystem::path& path) const {
        const std::lock_guard lock(m_mutex);
        const auto noted = m_files.find(path);
        struct stat facts {};
        return noted != m_files.end() && lstat(path.c_str(), &facts) == 0 &&
               noted->second != FileIdentity{facts.st_dev, facts.st_ino};
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, FileIdentity> m_files;
};

}  // namespace oxel::standin
