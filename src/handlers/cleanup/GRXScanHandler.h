// Runs the scans of the cleanup engine, and its cleanup of a single detection that another component hands in.
#pragma once

#include <cstdint>

#include "platform/abi/engines/RveEngine.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class GRXScanHandler;
class PluginInterfaceClass;
struct GrxReportCollection;

/// Belongs to one scan and its thread.
struct GrxEventContext {
    GRXScanHandler* handler = nullptr;
    GrxReportCollection* collection = nullptr;  ///< Null in the engine's trojan scan, which brings no clean reports.
    ParamStartScan* param = nullptr;
};

/// Serves both cleanup scan types; the item's type decides what it does.
class GRXScanHandler final : public ScanHandler {
public:
    explicit GRXScanHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::TrojanCleanup, organizer) {}

    /// What the engine calls during a scan command. Always answers 0.
    static std::int32_t OxelRveEventNofify(const RveEvent* event, GrxEventContext* context) noexcept;

private:
    Status StartScan(ParamStartScan& param) override;

    Status ScanTrojan(const PluginInterfaceClass& engine, ParamStartScan& param);
    Status ScanAndReport(const PluginInterfaceClass& engine, ParamStartScan& param);

    // These two leave the configured action in `action`.
    Status ScanVa(const PluginInterfaceClass& engine, GrxEventContext& context, ActionCode& action) const;
    Status ReadDetectionMessage(GrxEventContext& context, ActionCode& action) const;

    Status ForwardToRveEngine(const RveDetectionRequest& request) const;
};

}  // namespace oxel
