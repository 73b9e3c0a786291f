// What callbacks and handlers ask of the action manager. Each caller logs a failure in its own words.
#pragma once

#include <cstdint>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/detection/ActionManager.h"

namespace oxel {

/// Whether a holder that may be missing has its sibling.
[[nodiscard]] inline bool IsAcquired(const PluginInterfaceClass* sibling) noexcept {
    return sibling != nullptr && sibling->IsAcquired();
}

/// Has the decided action taken on `count` adjacent records, for the request that the first of them names.
inline Status SendDoAction(const PluginInterfaceClass& actionManager, KoraScanParameter& records,
                           std::uint32_t count = 1) {
    const KoraActionRequest request{.request = records.resource.request, .records = &records, .count = count};
    return actionManager.CallFunc(NOTIFY_ID_DO_ACTION, &request);
}

/// Has the action for a record decided, without any of the optional checks.
inline Status SendActionRequest(const PluginInterfaceClass& actionManager, KoraScanParameter& record) {
    const KoraActionRequest request{.request = record.resource.request, .records = &record};
    return actionManager.CallFunc(NOTIFY_ID_ACTION_REQUEST, &request);
}

struct ActionInfo {
    Status status;
    std::uint8_t answer;

    [[nodiscard]] bool IsListed() const noexcept { return Succeeded(status) && answer != 0; }
};

/// Asks whether a file is on one of the action manager's lists. `actionManager` may be null.
[[nodiscard]] inline ActionInfo QueryActionInfo(const PluginInterfaceClass* actionManager, const WCHAR* path,
                                                ActionQueryKind kind) {
    const ActionInfoQuery query{.path = path, .kind = kind};
    ActionInfoReply reply;
    const Status status = actionManager != nullptr
                              ? actionManager->CallFunc(NOTIFY_ID_QUERY_ACTION_INFO, &query, &reply)
                              : OXEL_ERR_INTERFACE_NOT_READY;
    return {status, reply.answer};
}

}  // namespace oxel
