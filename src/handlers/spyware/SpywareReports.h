// Turns the items of a finished spyware scan into detection records.
#pragma once

#include "handlers/spyware/OXEL_SpywareProcCallback.h"
#include "platform/PluginInterfaceClass.h"
#include "scanmanager/settings/ScanActionSetting.h"

namespace oxel {

/// Sends the action manager one request for each threat, in the order of their names.
void ReportSpywareItems(const PluginInterfaceClass& engine, PeloCallbackContext& context,
                        const ScanActionSetting& setting);

}  // namespace oxel
