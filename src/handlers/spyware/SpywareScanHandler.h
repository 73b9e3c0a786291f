// Has the spyware engine scan and clean the machine, and hands what it found to the action manager.
#pragma once

#include "handlers/spyware/OXEL_SpywareProcCallback.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class PluginInterfaceClass;

class SpywareScanHandler final : public ScanHandler {
public:
    explicit SpywareScanHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::Spyware, organizer) {}

private:
    Status StartScan(ParamStartScan& param) override;

    /// After a failure there is nothing to release.
    Status InitPelo(const PluginInterfaceClass& engine, PeloCallbackContext& context);
    static Status DeinitPelo(const PluginInterfaceClass& engine, PeloCallbackContext& context);
    Status ScanAndReport(const PluginInterfaceClass& engine, PeloCallbackContext& context) const;

    OXEL_SpywareProcCallback m_callback;
};

}  // namespace oxel
