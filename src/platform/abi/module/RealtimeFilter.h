// The blocks of the questions that the real-time flow asks before it requests a scan.
#pragma once

#include <cstdint>

#include "platform/abi/module/FileAccessFlags.h"

namespace oxel {

struct RawEvent;

/// Out of CMD_SCAN_MANAGER_CHECK_EXCLUSION.
enum class ExclusionKind : std::uint32_t {
    None = 0,
    File = 1,
    Extension = 2,
    Folder = 3,
};

/// In of CMD_SCAN_MANAGER_CHECK_REMOTE_DRIVE.
struct RemoteDriveQuery {
    const RawEvent* event = nullptr;
    const FileAccessFlags* access = nullptr;
};
static_assert(sizeof(RemoteDriveQuery) == 16);

}  // namespace oxel
