// The checks of the action manager that a detection's name rules in or out.
#pragma once

#include "platform/WString.h"
#include "platform/abi/detection/ActionManager.h"

namespace oxel {

/// All options, but without the clean list for a file infector: its host may well be on that list.
[[nodiscard]] Flags<ActionOption> HasFileInfectorPrefix(WStringView name);

/// Whether the name is that of a heuristic or generic detection, which a good-file rating may overrule.
[[nodiscard]] bool MatchGfrTable(WStringView name);

}  // namespace oxel
