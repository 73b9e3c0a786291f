// The base of the scan handlers, and the commands that the scan manager sends them.
#pragma once

#include <cstdint>

#include "platform/abi/Organizer.h"
#include "scanmanager/ICommonPluginInterface.h"

namespace oxel {

struct ParamStartScan;

/// In: a ParamStartScan.
inline constexpr CommandId CMD_SCAN_HANDLER_START_SCAN = 0x1217C;

// To the file scan handler alone. In: a FileScanSettingUpdate.
inline constexpr CommandId CMD_FILE_SCAN_NOTIFY = 24108;
inline constexpr CommandId CMD_FILE_SCAN_CONFIG_CHANGE = 24109;

struct FileScanSettingUpdate {
    std::uint32_t key = 0;
    const void* value = nullptr;  ///< A bool, or for OXEL_CFG_KORAX_SCAN_BIT_MASK a 32-bit word.
};

/// The interface ids of the handlers. The host is never handed one.
enum class HandlerId : std::uint32_t {
    Process = 112,
    File = 113,
    Boot = 114,
    TrojanCleanup = 115,
    Spyware = 116,
    PolicyEnforcement = 117,
    Memory = 119,
    Cobra = 120,
    Viper = 121,
    AmsiBuffer = 122,
    ProcessMemory = 123,
};

/// Scans the items of one scan type. One handler serves all scans at once, so what belongs to a scan is not a member.
class ScanHandler : public ICommonPluginInterface {
public:
    std::uint32_t GetInterfaceID() const final { return static_cast<std::uint32_t>(m_id); }

    /// Answers CMD_SCAN_HANDLER_START_SCAN. A handler with more commands overrides this and falls back on it.
    Status CallFunc(CommandId command, void* in, void* /*out*/) override {
        if (command != CMD_SCAN_HANDLER_START_SCAN) {
            return OXEL_ERR_UNSUPPORTED_COMMAND;
        }
        return in ? StartScan(*static_cast<ParamStartScan*>(in)) : m_withoutParameter;
    }

protected:
    /// `withoutParameter` is the answer to a start whose "in" block is null.
    ScanHandler(HandlerId id, PluginInterfaceOrganizer* organizer, Status withoutParameter = OXEL_ERR_FAIL)
        : m_organizer(organizer), m_id(id), m_withoutParameter(withoutParameter) {}

    /// Scans one item. The verdict goes into the item; the result says whether the scan ran, failed or was stopped.
    virtual Status StartScan(ParamStartScan& param) = 0;

    PluginInterfaceOrganizer* const m_organizer;

private:
    const HandlerId m_id;
    const Status m_withoutParameter;
};

}  // namespace oxel
