// Hands a file that cannot be opened now to the real-time flow, which has it scanned later.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/abi/Organizer.h"
#include "platform/abi/module/ScanRequest.h"

namespace oxel {

/// Defers the scan of `file`, if deferring is on and `openError` is of a kind that passes; otherwise succeeds.
Status AddDeferScanTask(PluginInterfaceOrganizer* organizer, DWORD openError, const TaskRecord& task,
                        const WCHAR* file);

/// Describes the task's access to the real-time flow. The deferred task names the access's path or, where the access
/// names none (the one that a manual scan lends its tasks), `file`. `originalKind` says which kind of scan it was.
Status QueryDeferScanInfo(PluginInterfaceOrganizer* organizer, const TaskRecord& task, const WCHAR* file,
                          std::optional<RequestKind> originalKind = std::nullopt);

}  // namespace oxel
