// Picks the one detection to act on from the engine's list: its own detections and those that the user defined.
#pragma once

#include <optional>

#include "callbacks/EngineCall.h"

namespace oxel {

struct Selection {
    SuggestionType type;
    WString detectionName;
    Sha1Digest defListSha1;
    ActionCode action;

    [[nodiscard]] bool IsUserDefined() const {
        return type == SuggestionType::UserDefinedCdf || type == SuggestionType::UserDefinedUdf;
    }

    /// The type name of a user-defined detection; empty for one of the engine.
    [[nodiscard]] WStringView TypeName() const;
};

/// Walks the list of the call's block and writes each visited entry's action into it. Nothing for an empty list.
/// `record` is that of the file or of the member.
[[nodiscard]] std::optional<Selection> SelectActionFromList(const EngineCall& call, const KoraScanParameter& record);

}  // namespace oxel
