#include "standin/siblings/engine/ProcessMemory.h"

#include <algorithm>
#include <utility>

namespace oxel::standin {
namespace {

constexpr std::uint64_t BLOCK_SIZE = 16 << 20;

/// A block begins with this much of an adjoining one before it, so that no match is lost at the border.
constexpr std::size_t OVERLAP = 64 << 10;

/// Address space costs nothing, and reading terabytes of it would take hours.
constexpr std::uint64_t MAX_REGION_SIZE = std::uint64_t{64} << 30;

/// An untouched region is all zeros, unless a file lies behind it.
bool HoldsAnything(const MemoryRegion& region) {
    return !region.isDevice && (region.touched || (region.IsFile() && region.readable));
}

}  // namespace

ProcessMemory::ProcessMemory(ProcessId id, std::function<bool()> stopRequested)
    : m_id(id), m_stopRequested(std::move(stopRequested)), m_memory(OpenMemory(id)) {
    if (m_memory) {
        m_regions = RegionsOf(id, RegionDetail::Usage);
    }
    std::erase_if(m_regions, std::not_fn(HoldsAnything));
    if (m_regions.empty()) {
        Note(Fault::CannotOpen);
    }
    if (std::erase_if(m_regions, [](const auto& region) { return region.end - region.start > MAX_REGION_SIZE; }) != 0) {
        Note(Fault::TooLarge);
    }
}

void ProcessMemory::Rewind() {
    m_nextRegion = 0;
    m_block.clear();
    m_blockEnd = 0;
}

std::optional<Block> ProcessMemory::Next() {
    for (; m_nextRegion < m_regions.size(); ++m_nextRegion) {
        if (m_stopRequested()) {
            m_fault = Fault::Stopped;
            break;
        }
        if (const MemoryRegion& region = m_regions[m_nextRegion]; m_blockEnd < region.end && ReadFrom(region)) {
            return Block{m_blockEnd - m_block.size(), m_block};
        }
    }
    return std::nullopt;
}

/// Reads the region's next block. False when the rest of it is not to be had.
bool ProcessMemory::ReadFrom(const MemoryRegion& region) {
    const std::uint64_t address = std::max(region.start, m_blockEnd);
    const std::size_t kept = address == m_blockEnd ? std::min(OVERLAP, m_block.size()) : 0;
    m_block.erase(m_block.begin(), m_block.end() - static_cast<std::ptrdiff_t>(kept));

    const std::size_t wanted = std::min(BLOCK_SIZE, region.end - address);
    m_block.resize(kept + wanted);
    const std::int64_t result = ReadMemory(m_memory, address, std::span(m_block).subspan(kept));
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(result, 0));
    m_block.resize(kept + count);
    m_blockEnd = address + count;

    // No bytes and no error: the process has ended, or has become another program.
    if (result == 0 || (result < 0 && !WasReleased(address))) {
        Note(Fault::CannotRead);
    }
    return count != 0;
}

/// Whether the process has given the address up, and all behind it in the region, since the regions were listed.
bool ProcessMemory::WasReleased(std::uint64_t address) const {
    const std::uint64_t end = m_regions[m_nextRegion].end;
    const std::vector<MemoryRegion> now = RegionsOf(m_id);
    return !now.empty() &&
           std::ranges::none_of(now, [&](const auto& region) { return region.start < end && address < region.end; });
}

void ProcessMemory::Note(Fault fault) {
    if (m_fault == Fault::None) {
        m_fault = fault;
    }
}

}  // namespace oxel::standin
