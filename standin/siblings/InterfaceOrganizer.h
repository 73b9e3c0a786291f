// The host's interface organizer: hands out handles on siblings and routes commands to them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "standin/portable/SpreadCounter.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

/// Querying, calling and releasing take no lock, and are safe while siblings come and go.
class InterfaceOrganizer : public PluginInterfaceOrganizer {
public:
    InterfaceOrganizer();
    InterfaceOrganizer(const InterfaceOrganizer&) = delete;
    InterfaceOrganizer& operator=(const InterfaceOrganizer&) = delete;
    virtual ~InterfaceOrganizer() = default;

    /// Takes the place of any earlier sibling of that id. The sibling must outlive every call to it.
    void Register(InterfaceId id, Sibling& sibling);
    /// Later queries find nothing; handles that are already out keep working.
    void Remove(InterfaceId id);

    /// Handles that were queried and not released. Exact while no thread does either.
    [[nodiscard]] std::int64_t OutstandingHandles() const noexcept { return m_outstandingHandles.Total(); }

protected:
    /// Every command passes through here.
    virtual Status Route(InterfaceId id, Sibling& sibling, CommandId command, void* in, void* out);

private:
    /// What a handle points to. Once an entry is in use, its id never changes.
    struct Entry {
        InterfaceId id;
        std::atomic<bool> inUse = false;  ///< Set once `id` is written, never cleared.
        std::atomic<Sibling*> sibling = nullptr;
        std::atomic<bool> available = false;
    };

    /// Every command of a request starts with a query, so the entries are a hash table: the search for an id starts
    /// at the slot of its hash and ends at its entry or at the first entry not in use.
    static constexpr std::size_t SLOT_COUNT = 128;

    static std::size_t SlotOf(InterfaceId id) noexcept;
    Entry* Find(InterfaceId id) noexcept;

    static InterfaceHandle OnQueryInterface(PluginInterfaceOrganizer* table, InterfaceId id);
    static void OnRelease(PluginInterfaceOrganizer* table, InterfaceHandle handle);
    static Status OnCallFunc(PluginInterfaceOrganizer* table, InterfaceHandle handle, CommandId command, void* in,
                             void* out);

    std::mutex m_registration;
    std::array<Entry, SLOT_COUNT> m_entries;
    std::size_t m_entriesInUse = 0;  ///< Under `m_registration`.
    SpreadCounter m_outstandingHandles;
};

}  // namespace oxel::standin
