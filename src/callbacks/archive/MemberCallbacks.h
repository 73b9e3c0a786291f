// The process-file callbacks for archive members. A detected member is judged on a record of its own, while the
// file's record keeps the view of the archive and collects the members' results.
#pragma once

#include <cstdint>

#include "callbacks/EngineCall.h"

namespace oxel {

/// Answers KORA_ERR_BREAK when the member must go and only the whole archive can be acted on.
std::int32_t CompressedFileScanCallBackFunc(const EngineCall& call);

// These two answer 0, or the status of the engine's error when no action is left to try.
std::int32_t CompressedFileFirstActionCallBackFunc(const EngineCall& call);
std::int32_t CompressedFileSecondActionCallBackFunc(const EngineCall& call);

}  // namespace oxel
