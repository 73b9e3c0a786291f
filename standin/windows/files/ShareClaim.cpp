/*
 * Records who uses which file and how, and turns away a use that clashes with a recorded one. Make
 * tests and records under one lock, and the claim's destructor takes the record out again, so a
 * use lasts as long as its claim.
 */
#include "standin/windows/files/ShareClaim.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"

namespace oxel::standin {
namespace {

constexpr std::size_t SHARD_COUNT = 251;
constexpr std::size_t CACHE_LINE = 64;

/// Threads that open different files seldom meet at the same lock.
struct alignas(CACHE_LINE) Shard {
    std::mutex mutex;
    std::vector<ShareClaim::Use> uses;
};

Shard& ShardOf(FileId file) {
    // Different files may share a shard, so whoever searches it must compare the whole FileId.
    return Immortal<std::array<Shard, SHARD_COUNT>>()[file.inode % SHARD_COUNT];
}

}  // namespace

std::optional<ShareClaim> ShareClaim::Make(FileId file, DWORD uses, DWORD shares) {
    if (uses == 0) {
        return ShareClaim();
    }
    // Both sides must agree: a new writer fails if an earlier reader shares only reading, and so
    // does a new reader that shares only reading if a writer is there.
    const auto conflicts = [&](const Use& other) {
        return other.file == file && ((uses & ~other.shares) != 0 || (other.uses & ~shares) != 0);
    };
    Shard& shard = ShardOf(file);
    const std::scoped_lock lock(shard.mutex);
    if (std::ranges::any_of(shard.uses, conflicts)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return std::nullopt;
    }
    return ShareClaim(shard.uses.emplace_back(Use{file, uses, shares}));
}

ShareClaim::~ShareClaim() {
    // Empty and moved-from claims have no record to remove.
    if (m_use.uses != 0) {
        Shard& shard = ShardOf(m_use.file);
        const std::scoped_lock lock(shard.mutex);
        // Equal records are interchangeable, so it does not matter whose is erased.
        shard.uses.erase(std::ranges::find(shard.uses, m_use));
    }
}

}  // namespace oxel::standin
