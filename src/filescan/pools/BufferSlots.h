// The few buffers into which a multi-thread scan reads its small files ahead of the workers.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace oxel {

class CLFAIoObject;

class BufferSlot {
public:
    /// The whole buffer: the file's bytes, and zeros behind them.
    [[nodiscard]] std::span<std::uint8_t> Bytes() const { return {m_buffer.get(), m_capacity}; }

private:
    friend class BufferSlots;
    friend struct BufferSlotRelease;

    struct Free {
        void operator()(std::uint8_t* buffer) const { VirtualFree(buffer, 0, MEM_RELEASE); }
    };

    bool ReadWhole(CLFAIoObject& file, std::uint32_t size);

    std::unique_ptr<std::uint8_t, Free> m_buffer;
    std::uint32_t m_capacity = 0;  ///< 0 when the buffer could not be allocated.
    std::uint32_t m_bytesHeld = 0;
    std::atomic<bool> m_inUse = false;
};

struct BufferSlotRelease {
    void operator()(BufferSlot* slot) const { slot->m_inUse = false; }
};

/// A slot that holds a file, and is free again when the lease ends. Any thread may end it.
using BufferLease = std::unique_ptr<BufferSlot, BufferSlotRelease>;

/// Only the enumerating thread fills them.
class BufferSlots {
public:
    BufferSlots(std::uint32_t count, std::uint32_t size);

    /// Reads the file into the next free slot. Null when the file is empty or too large, when no slot is free, or when
    /// not all of the file arrives; the engine then opens the file itself.
    [[nodiscard]] BufferLease Fill(CLFAIoObject& file);

private:
    BufferSlot* TakeNextFree();

    const std::uint32_t m_size;
    std::vector<BufferSlot> m_slots;
    std::size_t m_next = 0;
};

}  // namespace oxel
