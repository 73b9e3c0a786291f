#include "scanmanager/settings/SettingsTargets.h"

#include <tuple>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/EventProcessor.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

void SettingsTargets::SendToFileScanHandler(CommandId command, ConfigKey key, const void* value) const {
    if (fileScanHandler != nullptr) {
        FileScanSettingUpdate update{key, value};
        std::ignore = fileScanHandler->CallFunc(command, &update, nullptr);
    }
}

void SettingsTargets::PostEvent(uint32_t eventId, std::string_view failureText) const {
    const PluginInterfaceClass eventProcessor(organizer, ID_INTERFACE_EVENT_PROCESSOR);
    if (!eventProcessor.IsAcquired()) {
        return;
    }
    const PlatformEvent event{.eventId = eventId};
    if (const Status status = eventProcessor.CallFunc(CMD_POST_EVENT, &event); Failed(status)) {
        LOG_ERROR << failureText << status;
    }
}

void SettingsTargets::PostPurgeEvent() const {
    PostEvent(OXEL_EVENT_ID_PURGE, "Post purge event failed.");
}

}  // namespace oxel
