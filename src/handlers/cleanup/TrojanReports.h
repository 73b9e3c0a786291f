// Turns the clean reports of a finished scan into detection records, one request to the action manager for each virus.
#pragma once

#include <cstddef>

#include "handlers/cleanup/GrxReportCollection.h"
#include "platform/abi/detection/KoraScanParameter.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

struct FinishedCleanup {
    PluginInterfaceOrganizer* organizer;
    const ParamStartScan& param;
    ActionCode configuredAction;
    Status scanStatus;
};

[[nodiscard]] std::size_t CountMasterItem(const GrxReportMap& reports);

/// Takes the virus of the first master item out of the collection and sends its reports; without one, does nothing.
/// So the reports of a virus that has no master item are never sent.
void ProcessTrojanReports(const FinishedCleanup& cleanup, GrxReportCollection& collection);

/// What every record of the cleanup engine has.
void BeginRveRecord(const ParamStartScan& param, ThreatType type, WStringView name, KoraScanParameter& record);

}  // namespace oxel
