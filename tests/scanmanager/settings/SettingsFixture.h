// What the tests of the settings share: the targets of a load or change.
#pragma once

#include <tuple>
#include <vector>

#include "platform/abi/services/ConfigKeys.h"
#include "platform/abi/services/EventProcessor.h"
#include "scanmanager/scan/ScanHandler.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOptionConfig.h"
#include "scanmanager/throttle/CSmartSleepHelper.h"
#include "support/Fixture.h"
#include "support/PathListMessage.h"

namespace oxel::test {

inline constexpr std::string_view REALTIME_CONTEXT = "00000002-0001-0000-0000-000000000001";

/// Stands where the file scan handler does, and notes the settings that it is sent.
struct SettingListener : ICommonPluginInterface {
    using Update = std::tuple<CommandId, uint32_t, uint32_t>;  ///< Command, key and value.

    uint32_t GetInterfaceID() const override { return 113; }

    Status CallFunc(CommandId command, void* in, void* /*out*/) override {
        const auto& update = *static_cast<FileScanSettingUpdate*>(in);
        const bool isWord = update.key == OXEL_CFG_KORAX_SCAN_BIT_MASK;
        updates.emplace_back(
            command, update.key,
            isWord ? *static_cast<const uint32_t*>(update.value) : uint32_t{*static_cast<const bool*>(update.value)});
        return OXEL_SUCCESS;
    }

    std::vector<Update> updates;
};

class SettingsFixture : public Fixture {
protected:
    ScanManagerSystemCfg& cfg = g_cSCMGSystemConfig;
    CSmartSleepHelper smartSleep;
    SettingListener handler;
    SettingsTargets targets{Organizer(), smartSleep, &handler};
    Recording<uint32_t>& postedEvents =
        Script(ID_INTERFACE_EVENT_PROCESSOR).Record<PlatformEvent>(24101, [](auto& event) { return event.eventId; });
};

}  // namespace oxel::test
