#include "handlers/pem/PEMHandler.h"

#include <tuple>

#include "platform/Log.h"
#include "platform/abi/engines/Rampart.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {
namespace {

Status VerdictOf(RampartAction action) {
    switch (action) {
        case OXEL_RAMPART_ENG_ACT_PENDING:
            return OXEL_PEM_PENDING;
        case OXEL_RAMPART_ENG_ACT_DENY:
            return OXEL_PEM_DENIED;
        case OXEL_RAMPART_ENG_ACT_REFUSE:
            return OXEL_PEM_REFUSED;
        default:
            const bool isRelayed =
                action >= OXEL_RAMPART_ENG_ACT_FIRST_RELAYED && action <= OXEL_RAMPART_ENG_ACT_LAST_RELAYED;
            return isRelayed ? Status{action} : OXEL_PEM_ALLOWED;
    }
}

}  // namespace

Status PEMHandler::StartScan(ParamStartScan& param) {
    ScanData& item = *param.item;
    if (item.pemTask == nullptr) {
        LOG_ERROR << "PEMHandler::StartScan(): pTask is NULL!";
        return OXEL_INVALID_PARAM;
    }
    const PluginInterfaceClass monitor(m_organizer, ID_INTERFACE_RAMPART_ENGINE);
    if (!monitor.IsAcquired()) {
        return OXEL_SUCCESS;  // The engine is optional.
    }

    item.status = OXEL_PEM_UNDECIDED;
    RampartAction action = OXEL_RAMPART_ENG_ACT_NONE;
    const RampartPemRequest request{.event = &item.pemTask->event, .action = &action};
    std::ignore = monitor.CallFunc(CMD_RAMPART_PEM_TASK, &request);
    item.status = VerdictOf(action);
    return action == OXEL_RAMPART_ENG_ACT_PENDING ? OXEL_PEM_PENDING : OXEL_SUCCESS;
}

}  // namespace oxel
