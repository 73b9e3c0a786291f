// What the cleanup engine has reported during one scan.
#pragma once

#include <cstdint>
#include <map>

#include "platform/WString.h"
#include "platform/abi/engines/RveEngine.h"

namespace oxel {

/// One cleaned object or, as a master item, the virus that the objects of the same virus name belong to.
struct GrxTrojanReport {
    WString virusName;  ///< Empty until the engine has named the virus.
    WString path;
    bool isCleaned = false;
    bool needsReboot = false;
    Status cleanStatus{};
    bool isMasterItem = false;
    bool isEnvironmentInfected = false;
    bool isSpecificPattern = false;
    std::uint32_t infectionPayload = 0;
    ActionCode action = ActionCode::Unset;  ///< Unset stands for the configured one.
};

/// By virus name when the report came with one, else by path.
using GrxReportMap = std::map<WString, GrxTrojanReport>;

/// The paths of the engine's backup copies, by pattern name.
using GrxBackupMap = std::map<WString, WString>;

struct GrxReportCollection {
    /// Several reports on one object merge into one that keeps the worst outcome.
    void AddReport(const RveCleanReportEvent& event);
    void AddBackup(const RveBackupEvent& event);
    void NoteEnvironment(const RveEnvironmentEvent& event);

    /// The first in the order of their keys, or null.
    [[nodiscard]] GrxTrojanReport* FirstMaster();

    GrxReportMap reports;
    GrxBackupMap backups;
};

}  // namespace oxel
