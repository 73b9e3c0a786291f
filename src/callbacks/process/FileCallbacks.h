// The process-file callbacks for the scanned object itself, as opposed to its archive members.
#pragma once

#include <cstdint>

#include "callbacks/EngineCall.h"

namespace oxel {

/// Turns the engine's verdict into a filled record and chooses the engine's action. Answers with a KoraCode.
std::int32_t ScanCallBackFunc(const EngineCall& call);

/// Records what came of the engine's action.
std::int32_t FirstActionCallBackFunc(const EngineCall& call);

}  // namespace oxel
