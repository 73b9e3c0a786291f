// Hands a detection, with the action that was decided for it, to the action manager.
#pragma once

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/detection/KoraScanParameter.h"
#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// With a scan result, an action that leaves the file alone is skipped while a cloud rescan of it is pending.
/// A failure of the action manager is only logged.
void DoAction(ParamStartScan& param, KoraScanParameter& record, KoraScanResult* result, KoraCallbackData& data);

enum class PassAction {
    None,
    Take,
    GiveUpCleaning,  ///< Taken too, but as a delete.
};

/// What one pass of a scan loop leaves for the action manager. An archive goes to it once, when its members need no
/// further pass; a file goes after each clean.
[[nodiscard]] PassAction ActionAfterPass(const KoraScanParameter& record, Flags<CallbackFlag> flags, bool decided,
                                         bool isLastPass);

/// Rewrites the outcome of a file that the last pass allowed still had to clean.
void GiveUpCleaning(ActionResult& result);

}  // namespace oxel
