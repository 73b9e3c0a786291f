#include "scanmanager/scan/HandlerTable.h"

#include <bit>

namespace oxel {

std::optional<std::size_t> HandlerTable::ScanTypeToIndex(ScanType type) {
    const auto bit = static_cast<std::uint32_t>(type);
    if (!std::has_single_bit(bit) || type == ScanType::Driver || type > ScanType::ProcessMemory) {
        return std::nullopt;
    }
    return std::countr_zero(bit);
}

void HandlerTable::SetFactory(ScanType type, HandlerFactory factory) {
    m_entries.at(ScanTypeToIndex(type).value()).factory = std::move(factory);
}

void HandlerTable::Create(PluginInterfaceOrganizer* organizer) {
    for (Entry& entry : m_entries) {
        entry.handler = entry.factory ? entry.factory(organizer) : nullptr;
    }
}

void HandlerTable::Destroy() {
    for (Entry& entry : m_entries) {
        entry.handler.reset();
    }
}

ScanHandler* HandlerTable::Find(ScanType type) const {
    const std::optional<std::size_t> index = ScanTypeToIndex(type);
    return index ? m_entries[*index].handler.get() : nullptr;
}

}  // namespace oxel
