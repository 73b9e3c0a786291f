// The two forms in which the action manager reads the result of an archive member.
//
// `member` gives the actions and the hashes. `archive` gives its remembered member, and the signers, the user and the
// process chain, which are the file's.
#pragma once

#include "callbacks/record/DetectionRecord.h"

namespace oxel {

[[nodiscard]] OXEL_DataHandleWrapper ConvertResultRecordV16(const DetectionRecord& archive,
                                                            const KoraScanParameter& member);

/// For spyware.
[[nodiscard]] OXEL_DataHandleWrapper ConvertResultRecordV15(const DetectionRecord& archive,
                                                            const KoraScanParameter& member);

}  // namespace oxel
