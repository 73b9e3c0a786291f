// What Windows says about a file, made from what the host says. Whatever fails here has set the last error.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "standin/windows/files/HostPath.h"

namespace oxel::standin {

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FileId&) const = default;  // NOLINT(modernize-use-nullptr)
};

struct FileFacts {
    FileId id;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    DWORD links = 0;
    DWORD attributes = 0;
    std::uint64_t size = 0;
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};

    [[nodiscard]] bool Has(DWORD attribute) const { return (attributes & attribute) != 0; }

    /// Fills the fields that all of Windows' file descriptions share.
    template <class Description>
    void Describe(Description& description) const {
        description.dwFileAttributes = attributes;
        description.ftCreationTime = creation;
        description.ftLastAccessTime = lastAccess;
        description.ftLastWriteTime = lastWrite;
        description.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        description.nFileSizeLow = static_cast<DWORD>(size);
    }
};

// A link is described itself, not followed.
std::optional<FileFacts> FactsOf(const Descriptor& file);
std::optional<FileFacts> FactsOf(const Location& location);
std::optional<FileFacts> FactsOf(const HostPath& path);
std::optional<FileFacts> FactsOf(WStringView path);

/// A descriptor that only names the file, or the link in its place.
Descriptor Pin(WStringView path);

/// A path by which the host reaches an open file, whatever has become of its name.
std::string PathThrough(const Descriptor& file);

bool ChangeMode(const Descriptor& file, mode_t mode);

/// The attributes that a program may change.
inline constexpr DWORD SETTABLE_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

bool ChangeAttributes(const Descriptor& file, DWORD attributes, DWORD mask = SETTABLE_ATTRIBUTES);

}  // namespace oxel::standin
