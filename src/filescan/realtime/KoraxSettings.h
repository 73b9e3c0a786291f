// The settings of the engine's white-parent check, and the query for the process that it is made on.
#pragma once

#include <atomic>
#include <cstdint>

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/module/AccessEvent.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class KoraxSettings {
public:
    /// Other keys are ignored. An update of a known key without a value is refused, and changes nothing.
    Status Apply(const FileScanSettingUpdate& update);

    [[nodiscard]] bool MarksWhiteParentCheck() const { return m_whiteParentProcess; }
    [[nodiscard]] bool NeedsParentProcess() const { return m_whiteParentProcess && (m_scanBitMask & KORAX_SCAN) != 0; }

private:
    static constexpr std::uint32_t KORAX_SCAN = 0x1;

    std::atomic<bool> m_whiteParentProcess = false;
    std::atomic<std::uint32_t> m_scanBitMask = 0;
};

/// Describes the process that made the access. A failure leaves `info` invalid, and never fails the scan.
void QueryKoraxProcessInfo(PluginInterfaceOrganizer* organizer, const RawEvent& access, KoraxParentProcessInfo& info);

}  // namespace oxel
