// Completes the scanned file's record for the detection that was chosen, and gets its action decided.
#pragma once

#include "callbacks/EngineCall.h"
#include "callbacks/action/ActionSelection.h"

namespace oxel {

/// For a detection of the engine. A generic detection in an executable is weighed against the file's census.
void ApplyAggressiveGenericAction(const EngineCall& call);

/// For a user-defined detection, whose action the selection already gives.
void ApplyUserDefinedSelection(const EngineCall& call, const Selection& selection);

}  // namespace oxel
