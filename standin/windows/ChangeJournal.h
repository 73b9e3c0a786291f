// What a drive needs of its change journal. The journal controls check requests and lay out replies on top of this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "platform/WString.h"

namespace oxel::standin {

struct JournalRecord {
    USN usn = 0;
    std::uint64_t fileId = 0;  ///< As a rule the inode number, which `GetFileInformationByHandle` gives too.
    std::uint64_t parentId = 0;
    std::int64_t time = 0;  ///< As a FILETIME.
    DWORD reason = 0;
    DWORD attributes = 0;
    WString name{};  ///< Without its folder.
};

struct JournalRange {
    std::uint64_t id = 0;
    USN first = 0;
    USN next = 0;
};

/// Called from any thread.
class ChangeJournal {
public:
    virtual ~ChangeJournal() = default;

    /// Nothing while the journal is not active.
    [[nodiscard]] virtual std::optional<JournalRange> Range() const = 0;

    /// Activates the journal under a new id. An active one stays as it is.
    virtual void Create() = 0;
    virtual void Delete() = 0;

    /// The first `limit` records at or after `start`, in order.
    [[nodiscard]] virtual std::vector<JournalRecord> Records(USN start, std::size_t limit) const = 0;

    /// Where the file with this id was seen last; nothing when it is known to have left.
    [[nodiscard]] virtual std::optional<std::filesystem::path> PathOf(std::uint64_t fileId) const = 0;
};

}  // namespace oxel::standin
