// The four questions that the real-time flow asks about a file before it requests a scan. They run on the road of every
// file access, on many threads at once, and do no I/O. OXEL_SUCCESS from the first three means "scan it".
#pragma once

#include <windows.h>

#include "platform/abi/Status.h"
#include "platform/abi/module/AccessEvent.h"
#include "platform/abi/module/RealtimeFilter.h"

namespace oxel {

/// OXEL_SKIP_EXCLUDED for an excluded path. `kind`, which may be null, gets the last list that matched, in the order
/// folder, file, extension.
Status IsRealtimeScanExcluded(const WCHAR* path, ExclusionKind* kind);

/// OXEL_SKIP_REMOTE_DRIVE for a file on a remote drive that the options do not want scanned.
Status CheckRemoteDriveScan(const RemoteDriveQuery* query);

/// OXEL_SKIP_BY_ATTRIBUTE for a folder, or an object with an attribute that the options skip.
Status CheckFolderAttribute(const RawEvent* event);

/// OXEL_SUCCESS_ALREADY_EXISTS for a path inside a snare-gate folder, else OXEL_ERR_NOT_FOUND.
Status CheckSnaregateFolder(const WCHAR* path);

}  // namespace oxel
