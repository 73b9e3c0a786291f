// A folder on another file system than a test's own, for a move that cannot be a rename.
#pragma once

#include <filesystem>
#include <optional>

namespace oxel::test {

/// Names a folder, not yet made, on another file system than `than`'s; it goes, with all that is in it, when its owner
/// does. On Linux it is in /dev/shm, on Windows in the root of another fixed drive. Nothing where there is none.
class FolderOnAnotherVolume {
public:
    explicit FolderOnAnotherVolume(const std::filesystem::path& than);
    FolderOnAnotherVolume(const FolderOnAnotherVolume&) = delete;
    FolderOnAnotherVolume& operator=(const FolderOnAnotherVolume&) = delete;
    ~FolderOnAnotherVolume();

    [[nodiscard]] const std::optional<std::filesystem::path>& Path() const noexcept { return m_path; }

private:
    std::optional<std::filesystem::path> m_path;
};

}  // namespace oxel::test
