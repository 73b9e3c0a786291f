// What can be done with a detection.
#pragma once

#include <cstdint>

namespace oxel {

enum class ActionCode : std::int32_t {
    Unset = -1,
    Pass = 0,
    Clean = 3,
    Delete = 4,
    DenyAccess = 10,  ///< Blocks the access and leaves the file alone.
    SilentPass = 11,  ///< The file is on an exception list.
    Quarantine = 12,
    Rename = 13,
    Repair = 14,   ///< The cleanup engine undid the threat's changes.
    LogOnly = 15,  ///< As a suggestion: nothing is left to do but report the outcome.
    Scan = 16,     ///< As the action whose result is given: the scan itself.
    Deduplicate = 22,
};

/// Whether the action alters or removes the file.
constexpr bool ChangesFile(ActionCode action) {
    return action == ActionCode::Clean || action == ActionCode::Delete || action == ActionCode::Quarantine;
}

}  // namespace oxel
