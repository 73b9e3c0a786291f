// Lends an open file to the I/O plug-in.
#pragma once

#include "platform/abi/engines/PeDif.h"

namespace oxel {

/// The table borrows the file.
[[nodiscard]] LfaIoCallbacks LfaIoCallbacksOf(CLFAIoObject& file);

}  // namespace oxel
