// How the engine is to open and read the file of a real-time access.
#pragma once

#include <cstdint>

#include "filescan/road/FileScan.h"

namespace oxel {

/// Completes the scan's request from the access, the attributes in its callback data and the settings.
void SetRemoteFileLfaMode(FileScan& scan, const RawEvent& access, std::uint32_t maxScanSize);

/// A file on another machine, or an encrypted one, can be read only as its requester.
[[nodiscard]] inline bool NeedsRequester(const FileScan& scan, const RawEvent& access) {
    return access.IsOnRemoteDevice() || IsEncrypted(scan.data.fileAttributes);
}

}  // namespace oxel
