// Tries a path against a set of exclusions, and logs a hit in the words of the handler that asks.
#pragma once

#include <string_view>

#include "platform/Log.h"
#include "scanmanager/filters/Exclusions.h"

namespace oxel {

/// A hit is logged as the path, `beforeKind`, then "folder", "file" or "extension", and `afterKind`.
struct ExclusionWording {
    std::string_view beforeKind;
    std::string_view afterKind = " exclusion.";
};

[[nodiscard]] inline bool IsExcluded(const Exclusions& exclusions, WStringView path, ExclusionWording wording) {
    const ExclusionKind kind = exclusions.FirstMatch(path);
    if (kind == ExclusionKind::None) {
        return false;
    }
    LOG_TRACE << path << wording.beforeKind << ExclusionName(kind) << wording.afterKind;
    return true;
}

}  // namespace oxel
