// The scan handlers, one for each scan type.
#pragma once

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <optional>

#include "platform/abi/module/ScanData.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

using HandlerFactory = std::function<std::unique_ptr<ScanHandler>(PluginInterfaceOrganizer*)>;

/// Changes only while no command is in flight, so it is read without a lock.
class HandlerTable {
public:
    /// None for a value that is not exactly one scan type, and for the type that no handler serves.
    static std::optional<std::size_t> ScanTypeToIndex(ScanType type);

    /// Takes effect at the next `Create`.
    void SetFactory(ScanType type, HandlerFactory factory);

    /// Makes the handlers in the order of their types' bits. What a factory throws is passed on.
    void Create(PluginInterfaceOrganizer* organizer);
    void Destroy();

    /// Null when the type has no handler at present.
    ScanHandler* Find(ScanType type) const;

private:
    struct Entry {
        HandlerFactory factory;
        std::unique_ptr<ScanHandler> handler;
    };

    /// One for each bit of a scan type, up to the last type.
    static constexpr std::size_t ENTRY_COUNT = std::bit_width(static_cast<std::uint32_t>(ScanType::ProcessMemory));

    std::array<Entry, ENTRY_COUNT> m_entries;
};

}  // namespace oxel
