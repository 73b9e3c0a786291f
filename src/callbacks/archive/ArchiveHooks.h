// What the module notes when the engine has extracted a member or met an embedded object.
#pragma once

#include "callbacks/KoraCallbackData.h"
#include "platform/abi/engines/KoraCallbacks.h"

namespace oxel {

/// Keeps the member's file type for the process-file call that follows. False, with a log line, for missing input.
bool NoteMemberType(KoraContext context, const KoraResource* resource, KoraCallbackData* data);

/// Adds a resource report, if the scan wants them. False, with a log line, for missing input.
bool ReportEmbeddedObject(const KoraOleEmbedInfo* info, KoraCallbackData* data);

}  // namespace oxel
