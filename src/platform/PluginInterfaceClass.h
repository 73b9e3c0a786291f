// The scoped owner of one sibling interface.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

/// Queries the sibling on construction and releases it on destruction, also when the query failed.
class PluginInterfaceClass {
public:
    /// Without an organizer nothing is queried or released.
    PluginInterfaceClass(PluginInterfaceOrganizer* organizer, InterfaceId id)
        : m_organizer(organizer), m_handle(organizer != nullptr ? organizer->QueryInterface(organizer, id) : nullptr) {}

    PluginInterfaceClass(const PluginInterfaceClass&) = delete;
    PluginInterfaceClass& operator=(const PluginInterfaceClass&) = delete;

    ~PluginInterfaceClass() {
        if (m_organizer != nullptr) {
            m_organizer->Release(m_organizer, m_handle);
        }
    }

    [[nodiscard]] bool IsAcquired() const noexcept { return m_handle != nullptr; }
    [[nodiscard]] PluginInterfaceOrganizer* Organizer() const noexcept { return m_organizer; }

    /// The sibling's own status, or `OXEL_ERR_INTERFACE_NOT_READY` when it was not acquired.
    Status CallFunc(CommandId command, const void* in, void* out = nullptr) const {
        if (!IsAcquired()) {
            return OXEL_ERR_INTERFACE_NOT_READY;
        }
        // The protocol has no const. The few commands that write to their in block are given a mutable one.
        return m_organizer->CallFunc(m_organizer, m_handle, command, const_cast<void*>(in), out);
    }

private:
    PluginInterfaceOrganizer* m_organizer;
    InterfaceHandle m_handle;
};

}  // namespace oxel
