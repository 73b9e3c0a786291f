// What the engine's return codes mean, and what becomes of a file that it failed to scan or to clean.
#pragma once

#include <cstdint>

#include "callbacks/EngineCall.h"

namespace oxel {

Status ConvertKoraReturnCode(std::int32_t code);

enum class EngineErrorClass {
    Unreachable,  ///< The object could not be read or written. No other action would fare better.
    CloudQuery,   ///< The object is to be scanned again later.
    Skipped,      ///< The engine does not handle such an object.
    Other,
};

[[nodiscard]] EngineErrorClass ClassifyEngineError(std::int32_t code);

/// The action code under which the engine's own action is reported.
[[nodiscard]] ActionCode ReportedAction(KoraAction action);

/// Fills the result of the scanned file's record after the error in the call's block. Gives that error as a status.
Status SelectFileAction(const EngineCall& call);

}  // namespace oxel
