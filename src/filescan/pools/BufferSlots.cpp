#include "filescan/pools/BufferSlots.h"

#include <algorithm>

#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {

bool BufferSlot::ReadWhole(CLFAIoObject& file, std::uint32_t size) {
    if (size > m_capacity) {
        return false;
    }
    // The engine is told the buffer's capacity and not the file's length, so nothing of an earlier file may remain.
    if (m_bytesHeld > size) {
        std::ranges::fill(Bytes().subspan(size, m_bytesHeld - size), 0);
    }
    m_bytesHeld = size;
    return file.read(size, m_buffer.get()) == size;
}

BufferSlots::BufferSlots(std::uint32_t count, std::uint32_t size) : m_size(size), m_slots(count) {
    for (BufferSlot& slot : m_slots) {
        // Pages of their own: zeros, without touching the pages that no file will ever reach. And aligned to a page,
        // which the heap does not give a block this large: copying a file into a buffer that starts off a page
        // boundary takes the processor several times as long, and the enumerating thread does all of that copying.
        slot.m_buffer.reset(
            static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
        slot.m_capacity = slot.m_buffer != nullptr ? size : 0;
    }
}

BufferLease BufferSlots::Fill(CLFAIoObject& file) {
    const std::uint32_t size = file.size();  // Bit 31 is set for a failure, and for 2 GiB or more.
    if (static_cast<std::int32_t>(size) < 1 || size > m_size) {
        return nullptr;
    }
    BufferSlot* slot = TakeNextFree();
    if (slot == nullptr || !slot->ReadWhole(file, size)) {
        return nullptr;
    }
    slot->m_inUse = true;
    return BufferLease(slot);
}

BufferSlot* BufferSlots::TakeNextFree() {
    for (std::size_t step = 0; step < m_slots.size(); ++step) {
        const std::size_t index = (m_next + step) % m_slots.size();
        if (!m_slots[index].m_inUse) {
            m_next = index + 1;
            return &m_slots[index];
        }
    }
    ++m_next;
    return nullptr;
}

}  // namespace oxel
