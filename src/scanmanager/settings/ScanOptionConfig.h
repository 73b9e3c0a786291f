// Loads the options of a scan context from the configuration service, and reloads them when they change.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/ScanRequestHeader.h"
#include "scanmanager/settings/ScanOption.h"
#include "scanmanager/settings/SettingsTargets.h"

namespace oxel {

/// Fills a fresh option with the settings of the header's context. A key that cannot be read leaves its field, but for
/// the file-mapping size, whose fallback depends on `manual`.
void LoadConfiguration(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& context, ScanOption& option,
                       bool manual);

/// Loads the real-time context's option, at start-up.
void LoadRealtimeScanOption(PluginInterfaceOrganizer* organizer);

/// Reads the real-time settings that the file scan handler keeps, and hands them to it. Runs once the handlers exist.
Status PostLoadScanOption(const SettingsTargets& targets);

/// Handles an EVENT_ID_SCAN_CONFIG_CHANGE: the real-time context takes the event's values, any other context is queried
/// afresh. Always succeeds.
Status ReloadScanOption(const SettingsTargets& targets, const OXEL_DataHandleWrapper& message);

}  // namespace oxel
