// Which file each detection was made in. The module hands the action manager only a path, and by then another file
// may have been moved there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace oxel::standin {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

/// Of what the path itself names, be it a link. Nothing when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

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
        if (noted == m_files.end()) {
            return false;
        }
        const std::optional<FileIdentity> now = IdentityOf(path);
        return now && *now != noted->second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, FileIdentity> m_files;
};

}  // namespace oxel::standin
