// What the spyware scan and the trojan-cleanup scan are to do with what they find.
#pragma once

#include <cstdint>

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/ActionCode.h"

namespace oxel {

struct ParamStartScan;

/// The caller presets the two actions; one that cannot be read keeps its preset.
struct ScanActionSetting {
    ActionCode action = ActionCode::Pass;
    bool actionNeeded = false;
    bool backupFlag = false;

    // Of the spyware scan only.
    ActionCode cookieAction = ActionCode::Pass;
    bool cookieActionNeeded = false;
};

/// Reads the actions of the item's scan type from the scan's context. With the active action on, the engine's table
/// overrules them. Fails for any scan type but spyware and trojan cleanup.
Status GetScanActionSetting(PluginInterfaceOrganizer* organizer, const ParamStartScan& param,
                            ScanActionSetting& setting);

}  // namespace oxel
