// The spyware engine.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

/// In: a pointer to the scan's tracking id, which is a `const char*`.
inline constexpr CommandId PELO_STOP_SCAN = 8;

}  // namespace oxel
