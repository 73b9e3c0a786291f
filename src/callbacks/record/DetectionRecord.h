// The detection record of an engine scan, with what only this module keeps beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ScopedScanParameter.h"
#include "platform/WString.h"

namespace oxel {

/// The archive member that was detected last, until its result has been reported.
struct ArchiveMember {
    Threat threat;
    WString path;
    std::uint16_t fileType = KORA_FILE_TYPE_UNKNOWN;
    std::uint16_t fileSubtype = KORA_FILE_TYPE_UNKNOWN;
    std::int32_t fileTypeStatus = KORA_OK;  ///< How the engine's query for the type went.
    std::vector<WString> layerNames;
    std::int32_t detectionLevel = 0;
    Status status{};  ///< Why the first choice of action was not taken.
    ActionCode suggestedAction = ActionCode::Pass;
    Sha1Digest defListSha1{};
};

/// Fresh when constructed, released when destroyed. Copy one with `CopyKoraScanParameter`, and assign its `member`.
struct DetectionRecord : ScopedScanParameter {
    ArchiveMember member;
};

}  // namespace oxel
