// The host's interface organizer: hands out handles on siblings and routes commands to them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "standin/siblings/Sibling.h"
#include "standin/windows/SpreadCounter.h"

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
        std::atomic<Sibling*> sibling = nullptr;
        std::atomic<bool> available = false;
    };

    Entry* Find(InterfaceId id) noexcept;

    static InterfaceHandle OnQueryInterface(PluginInterfaceOrganizer* table, InterfaceId id);
    static void OnRelease(PluginInterfaceOrganizer* table, InterfaceHandle handle);
    static Status OnCallFunc(PluginInterfaceOrganizer* table, InterfaceHandle handle, CommandId command, void* in,
                             void* out);

    std::mutex m_registration;
    std::array<Entry, 64> m_entries;
    std::atomic<std::size_t> m_entriesInUse = 0;
    SpreadCounter m_outstandingHandles;
};

}  // namespace oxel::standin
