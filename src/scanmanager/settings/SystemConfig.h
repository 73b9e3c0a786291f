// Fills the settings store from the configuration service at start-up, and keeps it current afterwards.
#pragma once

#include <functional>

#include "platform/OXEL_DataHandleWrapper.h"
#include "scanmanager/settings/SettingsTargets.h"

namespace oxel {

/// Takes the offline rescan list that the module saved at its last stop.
using RescanListRestorer = std::function<void(OXEL_DataHandleWrapper& list)>;

/// Reads every system-wide setting in one batch. A setting that cannot be read keeps its default.
Status LoadSystemConfig(const SettingsTargets& targets, const RescanListRestorer& restoreRescanList);

/// Reads the switches that the file scan handler keeps, and hands them to it. Runs once the handlers exist.
Status PostLoadSystemConfig(const SettingsTargets& targets);

/// Applies the keys that an EVENT_ID_SYSTEM_CONFIG_CHANGE carries. Always succeeds.
Status SystemConfigChange(const SettingsTargets& targets, const OXEL_DataHandleWrapper& message);

}  // namespace oxel
