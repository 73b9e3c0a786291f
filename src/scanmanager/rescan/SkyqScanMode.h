// Whether the cloud-assisted scan service can be reached, as it last said itself.
#pragma once

#include <atomic>

#include "platform/abi/Organizer.h"
#include "platform/abi/services/Skyq.h"

namespace oxel {

class SkyqScanMode {
public:
    explicit SkyqScanMode(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}

    /// Asks the service. Without an answer the mode stays as it was.
    void Query();

    bool IsOffline() const { return m_mode == SKYQ_SCAN_MODE_OFFLINE; }

private:
    PluginInterfaceOrganizer* const m_organizer;
    std::atomic<std::uint32_t> m_mode = SKYQ_SCAN_MODE_OFFLINE;
};

}  // namespace oxel
