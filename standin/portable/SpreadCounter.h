// A counter that many threads change without fighting over one cache line.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "standin/portable/ThreadNumber.h"

namespace oxel::standin {

class SpreadCounter {
public:
    void Add(std::int64_t amount) noexcept { m_shares[OwnShare()].value.fetch_add(amount, std::memory_order_relaxed); }

    /// Exact once the threads that change it are at rest.
    [[nodiscard]] std::int64_t Total() const noexcept {
        std::int64_t total = 0;
        for (const Share& share : m_shares) {
            total += share.value.load(std::memory_order_relaxed);
        }
        return total;
    }

private:
    static constexpr std::size_t SHARE_COUNT = 32;

    struct alignas(64) Share {
        std::atomic<std::int64_t> value = 0;
    };

    static std::size_t OwnShare() noexcept { return portable::CurrentThreadNumber() % SHARE_COUNT; }

    std::array<Share, SHARE_COUNT> m_shares;
};

}  // namespace oxel::standin
