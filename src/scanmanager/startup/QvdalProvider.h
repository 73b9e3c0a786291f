// Initialises and uninitialises the action manager's QVDAL library. Scans work without it, so failures are only logged.
#pragma once

#include <optional>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/Qvdal.h"

namespace oxel {

class QvdalProvider {
public:
    explicit QvdalProvider(PluginInterfaceOrganizer* organizer) : m_provider(organizer, ID_INTERFACE_QVDAL_PROVIDER) {}

    void InitializeLibrary() const;
    void UninitializeLibrary() const;

private:
    std::optional<QvdalFunctionTable> FetchTable(const char* textWhenMissing) const;

    PluginInterfaceClass m_provider;
};

}  // namespace oxel
