/*
 * Keeps siblings in a fixed open-addressing hash table and serves callers through three static
 * callbacks, which cast the table pointer back to the organizer. A query turns an id into a
 * pointer to its entry, a call goes from that entry through Route to the sibling, and a release
 * only lowers the count. Register writes under the mutex while Find reads without it, relying on
 * atomics and on entries that never move.
 */
#include "standin/siblings/InterfaceOrganizer.h"

#include <bit>
#include <stdexcept>

namespace oxel::standin {

InterfaceOrganizer::InterfaceOrganizer() : PluginInterfaceOrganizer{&OnQueryInterface, &OnRelease, &OnCallFunc} {}

void InterfaceOrganizer::Register(InterfaceId id, Sibling& sibling) {
    const std::lock_guard lock(m_registration);
    Entry* entry = Find(id);
    if (entry == nullptr) {
        // Removed ids count too, as they keep their slots: 127 different ids fit.
        if (m_entriesInUse == SLOT_COUNT - 1) {  // One slot stays free, so that every search ends.
            throw std::length_error("the interface organizer is full");
        }
        std::size_t slot = SlotOf(id);
        while (m_entries[slot].inUse) {
            slot = (slot + 1) % SLOT_COUNT;
        }
        entry = &m_entries[slot];
        entry->id = id;
        // The release store pairs with the acquire load in Find: whoever sees the flag also sees
        // the id.
        entry->inUse.store(true, std::memory_order_release);
        ++m_entriesInUse;
    }
    // The sibling is set before the entry becomes available, so a query that succeeds never leads
    // to a null one.
    entry->sibling = &sibling;
    entry->available = true;
}

void InterfaceOrganizer::Remove(InterfaceId id) {
    if (Entry* entry = Find(id)) {
        entry->available = false;
    }
}

Status InterfaceOrganizer::Route(InterfaceId /*id*/, Sibling& sibling, CommandId command, void* in, void* out) {
    return sibling.CallFunc(command, in, out);
}

std::size_t InterfaceOrganizer::SlotOf(InterfaceId id) noexcept {
    constexpr std::uint64_t GOLDEN_RATIO = 0x9E3779B97F4A7C15;  // Spreads ids that differ in a few bits.
    const std::uint64_t key = std::uint64_t{id.group} << 32 | id.id;
    // Keeps the top seven bits of the product (64 - 7 = 57 are shifted out), so slots run from 0
    // to 127. SLOT_COUNT must stay a power of two.
    return static_cast<std::size_t>((key * GOLDEN_RATIO) >> (64 - std::countr_zero(SLOT_COUNT)));
}

InterfaceOrganizer::Entry* InterfaceOrganizer::Find(InterfaceId id) noexcept {
    for (std::size_t slot = SlotOf(id);; slot = (slot + 1) % SLOT_COUNT) {
        Entry& entry = m_entries[slot];
        if (!entry.inUse.load(std::memory_order_acquire)) {
            return nullptr;
        }
        if (entry.id == id) {
            return &entry;
        }
    }
}

InterfaceHandle InterfaceOrganizer::OnQueryInterface(PluginInterfaceOrganizer* table, InterfaceId id) {
    auto& self = static_cast<InterfaceOrganizer&>(*table);
    Entry* entry = self.Find(id);
    if (entry == nullptr || !entry->available) {
        return nullptr;
    }
    self.m_outstandingHandles.Add(1);
    return entry;
}

void InterfaceOrganizer::OnRelease(PluginInterfaceOrganizer* table, InterfaceHandle handle) {
    if (handle != nullptr) {
        static_cast<InterfaceOrganizer&>(*table).m_outstandingHandles.Add(-1);
    }
}

Status InterfaceOrganizer::OnCallFunc(PluginInterfaceOrganizer* table, InterfaceHandle handle, CommandId command,
                                      void* in, void* out) {
    if (handle == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    // The sibling is read at each call, so a handle taken earlier reaches the one registered last.
    const Entry& entry = *static_cast<Entry*>(handle);
    return static_cast<InterfaceOrganizer&>(*table).Route(entry.id, *entry.sibling, command, in, out);
}

}  // namespace oxel::standin
