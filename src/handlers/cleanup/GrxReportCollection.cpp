#include "handlers/cleanup/GrxReportCollection.h"

#include <algorithm>

#include "utility/kitCommon/Format.h"

namespace oxel {
namespace {

constexpr std::size_t MAX_NUMBERED_KEY_LENGTH = 128;

void AdoptNamelessReports(GrxReportMap& reports, const RveCleanReportEvent& event) {
    for (auto& [key, report] : reports) {
        if (report.virusName.empty()) {
            report.virusName = event.virusName;
            report.isSpecificPattern = event.isSpecificPattern != 0;
        }
    }
}

}  // namespace

void GrxReportCollection::AddReport(const RveCleanReportEvent& event) {
    const WString virusName(ViewOrEmpty(event.virusName));
    if (!virusName.empty()) {
        AdoptNamelessReports(reports, event);
    }
    const WString key = virusName.empty() ? WString(ViewOrEmpty(event.path)) : virusName;
    const GrxTrojanReport fresh{.virusName = virusName,
                                .path = key,
                                .isCleaned = true,
                                .cleanStatus = event.cleanStatus,
                                .isMasterItem = event.isMasterItem != 0};
    GrxTrojanReport& report = reports.try_emplace(key, fresh).first->second;
    report.isCleaned = report.isCleaned && event.isCleaned != 0;
    report.needsReboot = report.needsReboot || event.needsReboot != 0;
    if (Failed(event.cleanStatus)) {
        report.cleanStatus = event.cleanStatus;
    }
    report.action = event.action;
    report.isSpecificPattern = event.isSpecificPattern != 0;
}

void GrxReportCollection::AddBackup(const RveBackupEvent& event) {
    if (event.backupFileName == nullptr || event.patternName == nullptr) {
        return;
    }
    WString key = event.patternName;
    if (backups.contains(key)) {
        Format(key, TEXT("%s.%u"), event.patternName, static_cast<unsigned>(backups.size()));
        key.resize(std::min(key.size(), MAX_NUMBERED_KEY_LENGTH));
    }
    backups[key] = event.backupFileName;
}

void GrxReportCollection::NoteEnvironment(const RveEnvironmentEvent& event) {
    GrxTrojanReport* master = FirstMaster();
    if (master == nullptr || ViewOrEmpty(event.patternName).empty()) {
        return;
    }
    master->isEnvironmentInfected = event.isInfected != 0;
    if (event.infectionPayload != nullptr) {
        master->infectionPayload = *event.infectionPayload;
    }
}

GrxTrojanReport* GrxReportCollection::FirstMaster() {
    const auto master = std::ranges::find_if(reports, [](const auto& entry) { return entry.second.isMasterItem; });
    return master != reports.end() ? &master->second : nullptr;
}

}  // namespace oxel
