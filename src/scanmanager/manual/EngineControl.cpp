#include "scanmanager/manual/EngineControl.h"

#include <string>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/engines/PeloEngine.h"
#include "platform/abi/engines/RveEngine.h"

namespace oxel {
namespace {

CommandId CleanupEngineCommand(ScanAction action) {
    if (action == ScanAction::Stop) {
        return OXEL_RVE_STOP_SCAN;
    }
    return action == ScanAction::Pause ? OXEL_RVE_PAUSE_SCAN : OXEL_RVE_RESUME_SCAN;
}

}  // namespace

void ForwardScanControl(PluginInterfaceOrganizer* organizer, std::string_view trackingId, EngineKind engine,
                        ScanAction action) {
    const std::string terminated(trackingId);
    const char* const id = terminated.c_str();
    const auto send = [organizer](InterfaceId sibling, CommandId command, const void* in, void* out = nullptr) {
        std::ignore = PluginInterfaceClass(organizer, sibling).CallFunc(command, in, out);
    };

    if (engine == EngineKind::Cleanup) {
        send(ID_INTERFACE_RVE_ENGINE, CleanupEngineCommand(action), &id);
    } else if (engine == EngineKind::VirusScan && action == ScanAction::Stop) {
        const KoraStopScanRequest request{.trackingId = id};
        std::uint64_t reply = 0;
        send(ID_INTERFACE_KORA_ENGINE, CMD_KORA_ENG_STOP_SCAN, &request, &reply);
    } else if (engine == EngineKind::Spyware && action == ScanAction::Stop) {
        send(ID_INTERFACE_PELO_ENGINE, PELO_STOP_SCAN, &id);
    }
}

}  // namespace oxel
