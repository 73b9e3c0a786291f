// The engine context in which a handler scans the objects of one item.
#pragma once

#include <string_view>

#include "callbacks/EngineContext.h"
#include "platform/Log.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Opens the context, leaves its handle in the parameter for the scans and their callbacks, and from then on has the
/// scan's stop forwarded to the engine.
template <typename... Functions>
Status OpenItemContext(EngineContext& context, ParamStartScan& param, const KoraContextOptions& options,
                       const EngineCallback<Functions>&... callbacks) {
    const Status status = context.Open(options, callbacks...);
    param.engineContext = context.Handle();
    if (Succeeded(status)) {
        context.ReceiveStopsOf(*param.control);
    }
    return status;
}

/// `EngineContext::CloseAfter` for a handler that has words of its own for a failure to close.
inline Status CloseItemContext(EngineContext& context, Status scanStatus, std::string_view failureText) {
    const Status closed = context.Close();
    if (Failed(closed)) {
        LOG_ERROR << failureText << closed;
    }
    return Failed(scanStatus) ? scanStatus : closed;
}

}  // namespace oxel
