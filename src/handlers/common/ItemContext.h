// The engine context in which a handler scans the objects of one item.
#pragma once

#include "callbacks/EngineContext.h"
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

}  // namespace oxel
