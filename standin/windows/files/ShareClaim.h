// Share modes. They bind the handles of this process; the host knows nothing of them.
#pragma once

#include <optional>
#include <utility>

#include "standin/windows/files/FileFacts.h"

namespace oxel::standin {

/// One opener's use of a file, and what it lets others do meanwhile. Both are sets of FILE_SHARE_ bits.
class ShareClaim {
public:
    /// Claims nothing.
    ShareClaim() = default;
    ShareClaim(ShareClaim&& other) noexcept : m_use(std::exchange(other.m_use, {})) {}
    ShareClaim& operator=(ShareClaim&&) = delete;
    ~ShareClaim();

    /// Nothing, with ERROR_SHARING_VIOLATION, when this use and another one do not tolerate each other.
    static std::optional<ShareClaim> Make(FileId file, DWORD uses, DWORD shares);

    struct Use {
        FileId file;
        DWORD uses = 0;
        DWORD shares = 0;

        bool operator==(const Use&) const = default;
    };

private:
    explicit ShareClaim(const Use& use) : m_use(use) {}

    Use m_use;
};

}  // namespace oxel::standin
