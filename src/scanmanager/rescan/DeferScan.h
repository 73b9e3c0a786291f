// Hands a file that cannot be opened now to the real-time flow, which has it scanned later.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/abi/Organizer.h"
#include "platform/abi/module/ScanRequest.h"

namespace oxel {

/// Defers the scan of the task's file, if deferring is on and `openError` is of a kind that passes; otherwise succeeds.
Status AddDeferScanTask(PluginInterfaceOrganizer* organizer, DWORD openError, const TaskRecord& task);

/// Describes the task's access to the real-time flow. `originalKind` says which kind of scan is being deferred.
Status QueryDeferScanInfo(PluginInterfaceOrganizer* organizer, const TaskRecord& task,
                          std::optional<RequestKind> originalKind = std::nullopt);

}  // namespace oxel
