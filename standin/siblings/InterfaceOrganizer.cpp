#include "standin/siblings/InterfaceOrganizer.h"

#include <span>

namespace oxel::standin {

InterfaceOrganizer::InterfaceOrganizer() : PluginInterfaceOrganizer{&OnQueryInterface, &OnRelease, &OnCallFunc} {}

void InterfaceOrganizer::Register(InterfaceId id, Sibling& sibling) {
    const std::lock_guard lock(m_registration);
    Entry* entry = Find(id);
    if (entry == nullptr) {
        entry = &m_entries.at(m_entriesInUse);
        entry->id = id;
        ++m_entriesInUse;
    }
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

InterfaceOrganizer::Entry* InterfaceOrganizer::Find(InterfaceId id) noexcept {
    for (Entry& entry : std::span(m_entries).first(m_entriesInUse)) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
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
    const Entry& entry = *static_cast<Entry*>(handle);
    return static_cast<InterfaceOrganizer&>(*table).Route(entry.id, *entry.sibling, command, in, out);
}

}  // namespace oxel::standin
