// Keeps the outcome of the current archive member, and adds it to the results in the archive's record.
#pragma once

#include <cstdint>

#include "callbacks/EngineCall.h"

namespace oxel {

/// Describes the member of the call in a fresh record.
void FillMemberRecord(const EngineCall& call, KoraScanParameter& member);

/// Keeps the member's detection and its place in the archive until its result is reported.
void RememberMember(const EngineCall& call, const KoraScanParameter& member);

/// Adds the result of the remembered member to the archive's record and forgets the member, so it is reported once.
void ReportDetectionResult(const EngineCall& call, KoraScanParameter& member);

/// The same for a member on which the engine's action has just succeeded.
void ReportDetectionResult(const EngineCall& call);

/// Makes the file's record that of an archive with no detection of its own.
void FillUnscannedRecord(const EngineCall& call, KoraCallbackId pass);

struct MemberErrorOutcome {
    Status status;        ///< The engine's error.
    std::int32_t answer;  ///< For the engine: 0 to go on, 1 to try the call's new action, or its own error to give up.
};

/// Decides what follows the engine's error on a member, and sets the call's action accordingly.
MemberErrorOutcome SelectCompressedFileAction(const EngineCall& call);

}  // namespace oxel
