// Asks the action manager for its decision on a detection, and turns that decision into the verdict on an access.
#pragma once

#include "callbacks/EngineCall.h"
#include "platform/abi/detection/ActionManager.h"

namespace oxel {

/// Has the decision written into the record. When the request fails the suggestion stays as it was, which for a fresh
/// record is to pass: an access is not blocked because the action manager is down.
Status RequestAction(KoraCallbackData& data, KoraScanParameter& record, Flags<ActionOption> options,
                     ActionParameter parameter);

/// Whether the file is on one of the action manager's lists. A failed query counts as no.
[[nodiscard]] bool QueryModuleFlag(const KoraCallbackData& data, const WCHAR* subject, ActionQueryKind kind);

/// Whether the record's suggested action allows or blocks the access.
Status GetEventResultCode(const KoraScanParameter& record);

/// Writes the verdict on `detection` into the scan item and returns what the item holds then. In an archive the
/// strictest verdict stays, whatever the order of its members.
Status SetAccessVerdict(const EngineCall& call, const KoraScanParameter& detection);

}  // namespace oxel
