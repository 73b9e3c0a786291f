#include "filescan/realtime/KoraxSettings.h"

#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {
namespace {

/// A text that needs MAX_PATH bytes or more is left out, even from a larger field; the engine's check sees it empty.
template <std::size_t Size>
void WideToUtf8(WStringView text, char (&field)[Size]) {
    static_assert(Size >= MAX_PATH);
    const WString terminated(text);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, terminated.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed < 1 || needed >= int{MAX_PATH} ||
        WideCharToMultiByte(CP_UTF8, 0, terminated.c_str(), -1, field, needed, nullptr, nullptr) == 0) {
        LOG_WARNING << "Failed to convert " << text << " to utf8";
    }
}

}  // namespace

Status KoraxSettings::Apply(const FileScanSettingUpdate& update) {
    const bool isKnown =
        update.key == OXEL_CFG_KORAX_SCAN_BIT_MASK || update.key == OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE;
    if (isKnown && update.value == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    if (update.key == OXEL_CFG_KORAX_SCAN_BIT_MASK) {
        const auto mask = *static_cast<const std::uint32_t*>(update.value);
        m_scanBitMask = mask;
        LOG_TRACE << "[korax] KoraxScan enable = " << ((mask & KORAX_SCAN) != 0)
                  << ", OXEL_CFG_KORAX_SCAN_BIT_MASK = " << mask;
    } else if (update.key == OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE) {
        const bool enabled = *static_cast<const bool*>(update.value);
        LOG_TRACE << "[korax] WhiteParentProcess enable = " << enabled;
        m_whiteParentProcess = enabled;
    }
    return OXEL_SUCCESS;
}

void QueryKoraxProcessInfo(PluginInterfaceOrganizer* organizer, const RawEvent& access, KoraxParentProcessInfo& info) {
    if (access.processId <= SYSTEM_PROCESS_ID) {
        LOG_WARNING << "[korax] invalid pid = " << access.processId;
        return;
    }
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        return;
    }

    const ProcessDescription process =
        QueryProcessInfo(systemInfo, access.processId,
                         {SiProcessField::ImagePath, SiProcessField::ImageSha1, SiProcessField::CommandLine});
    if (Failed(process.status)) {
        LOG_WARNING << "[korax] Failed to query process info, ret = " << process.status;
        return;
    }

    WideToUtf8(process.imagePath, info.imagePath);
    WideToUtf8(process.commandLine, info.commandLine);
    info.sha1 = process.details.imageSha1;
    info.valid = true;
}

}  // namespace oxel
