// The memory of a running process, read a block at a time while the process runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "standin/siblings/engine/Fault.h"
#include "standin/siblings/engine/Rules.h"
#include "standin/siblings/processes/ProcessTable.h"

namespace oxel::standin {

/// Gives every region that can hold anything, whatever its protection. What cannot be read is passed over, so that
/// the rest is still searched, and leaves a fault.
class ProcessMemory final : public BlockSource {
public:
    ProcessMemory(ProcessId id, std::function<bool()> stopRequested);

    void Rewind() override;
    std::optional<Block> Next() override;

    /// The first reason why the blocks so far are not all that there is.
    [[nodiscard]] Fault GetFault() const { return m_fault; }

private:
    bool ReadFrom(const MemoryRegion& region);
    [[nodiscard]] bool WasReleased(std::uint64_t address) const;
    void Note(Fault fault);

    const ProcessId m_id;
    const std::function<bool()> m_stopRequested;
    const MemoryAccess m_memory;
    std::vector<MemoryRegion> m_regions;
    std::size_t m_nextRegion = 0;
    std::vector<std::uint8_t> m_block;
    std::uint64_t m_blockEnd = 0;  ///< The address behind the latest block.
    Fault m_fault = Fault::None;
};

}  // namespace oxel::standin
