// Hands an object that the engine finds suspicious to those follow-ups that it asks for and the settings allow.
#pragma once

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"

namespace oxel {

/// Waits for no result. A follow-up that fails is logged, and keeps neither the others nor the scan from going on.
AfiAnswer HandleKoraxSuspicious(const KoraAfiContext& engine, const KORAFI_COORDINATION_CTX& record,
                                KoraCallbackData& data);

}  // namespace oxel
