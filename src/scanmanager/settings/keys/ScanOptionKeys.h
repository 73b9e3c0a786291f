// The table of the keys that make up a scan option. Loading and changing both walk it from top to bottom.
#pragma once

#include <span>

#include "scanmanager/settings/ScanOption.h"
#include "scanmanager/settings/keys/SettingRule.h"

namespace oxel {

enum class OptionOccasion { ManualLoad, RealtimeLoad, RealtimeChange };

/// The state of one walk over the table.
struct OptionPass {
    ScanOption& option;
    OptionOccasion occasion;
};

struct ScanOptionKey {
    ConfigKey key;
    SettingRule<OptionPass> rule;
    void (*whenMissing)(OptionPass&) = nullptr;  ///< Null leaves the field as it is.

    void Apply(OptionPass& pass, SettingAnswer& answer) const;
};

/// The load logs the outcome of so many leading rows by their number; the rest log for themselves.
inline constexpr size_t NUMBERED_SCAN_OPTION_KEYS = 13;

std::span<const ScanOptionKey> ScanOptionKeys();

}  // namespace oxel
