#include "handlers/cleanup/TrojanReports.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "callbacks/action/ActionManagerCalls.h"
#include "handlers/common/VersionText.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopedScanParameter.h"

namespace oxel {
namespace {

using ReportGroup = std::vector<GrxTrojanReport>;

/// The action manager expects the virus and at least one object.
constexpr std::size_t MIN_GROUP_RECORDS = 2;

struct PathBuffer {
    WCHAR text[MAX_PATH] = {};
};

ReportGroup ExtractSameVirusItems(const WString& virusName, GrxReportMap& reports) {
    ReportGroup group;
    for (auto entry = reports.begin(); entry != reports.end();) {
        if (entry->second.virusName == virusName) {
            group.push_back(std::move(entry->second));
            entry = reports.erase(entry);
        } else {
            ++entry;
        }
    }
    LOG_TRACE << "number of clean item after extracting = " << reports.size();
    return group;
}

void MoveMasterItemToFirst(ReportGroup& group) {
    if (const auto master = std::ranges::find(group, true, &GrxTrojanReport::isMasterItem); master != group.end()) {
        std::rotate(group.begin(), master, master + 1);
    }
}

std::optional<WString> QueryVersion(const PluginInterfaceClass& engine, CommandId command, const char* failureText) {
    WCHAR text[MAX_PATH] = {};
    RveVersionReply reply{.text = text, .capacity = MAX_PATH};
    if (const Status status = engine.CallFunc(command, nullptr, &reply); Failed(status)) {
        LOG_WARNING << failureText << status;
        return std::nullopt;
    }
    return WString(FieldText(text));
}

void SetDetectionInfo(const PluginInterfaceClass& engine, DetectionInfo& info) {
    if (!engine.IsAcquired()) {
        LOG_WARNING << "RVE interface isn't ready.";
        return;
    }
    const std::optional<WString> engineVersion =
        QueryVersion(engine, OXEL_RVE_GET_ENGINE_INFO, "OXEL_RVE_GET_ENGINE_INFO Fail. asGetEngineInfoResult = ");
    const std::optional<WString> patternVersion =
        QueryVersion(engine, OXEL_RVE_GET_PATTERN_INFO, "OXEL_RVE_GET_PATTERN_INFO Fail. asGetPatternInfoResult = ");

    info.nEngineType = EngineType::Rve;
    if (engineVersion && !ReadDottedVersion(*engineVersion, {&info.nMajor, &info.nMinor, &info.nBuildNo})) {
        LOG_WARNING << R"(Extract RVE engine version fail. Engine version should looks like "7.3.1002". )"
                    << "Engine version: " << *engineVersion;
    }
    if (patternVersion) {
        ReadDecimalVersion(*patternVersion, info.patterns[0]);
    }
    LOG_TRACE << "wszEngineVersion = " << engineVersion.value_or(WString())
              << ", rDetectionInfo.engine_version.nMajor = " << info.nMajor
              << ", rDetectionInfo.engine_version.nMinor = " << info.nMinor
              << ", rDetectionInfo.engine_version.nBuildNo = " << info.nBuildNo
              << ", wszPatternVersion = " << patternVersion.value_or(WString())
              << ", rDetectionInfo.rve_pattern_version.nDecPatternVersion = " << info.patterns[0];
}

void SetOutcome(const FinishedCleanup& cleanup, const GrxTrojanReport& report, ActionResult& result) {
    result.SetOutcome(report.action != ActionCode::Unset ? report.action : cleanup.configuredAction,
                      report.isCleaned ? OXEL_RVE_CLEANED : report.cleanStatus, ActionCode::LogOnly);
    if (report.needsReboot || cleanup.scanStatus == OXEL_RVE_ERR_REBOOT_PENDING_A ||
        cleanup.scanStatus == OXEL_RVE_ERR_REBOOT_PENDING_B) {
        result.nActionResult = OXEL_RVE_REBOOT_REQUIRED;
        result.flags = ResultFlag::RebootRequired;
    }
}

/// Stands in for the object of a virus that was reported without any. A copy of its own: both records release what
/// they hold.
void CreateSlaveReportFromMaster(KoraScanParameter& slave, const KoraScanParameter& master) {
    CopyKoraScanParameter(slave, master);
    slave.resource.pwszLocation = master.threat.wszName;
    slave.backupFlags.Clear(BackupFlag::EnvironmentInfected);
    LOG_TRACE << "CreateSlaveReportFromMaster() " << slave.resource.pwszLocation;
}

/// The records borrow `paths` and the paths in `backups`.
void BuildTrojanReportRecords(const FinishedCleanup& cleanup, const ReportGroup& group, const GrxBackupMap& backups,
                              std::span<ScopedScanParameter> records, std::span<PathBuffer> paths) {
    const PluginInterfaceClass engine(cleanup.organizer, ID_INTERFACE_RVE_ENGINE);
    for (std::size_t index = 0; index < group.size(); ++index) {
        const GrxTrojanReport& report = group[index];
        KoraScanParameter& record = records[index];
        BeginRveRecord(cleanup.param, ThreatType::Trojan, report.virusName, record);
        if (!report.isMasterItem) {
            SetFieldText(paths[index].text, report.path);
        }
        record.resource.pwszLocation = paths[index].text;
        SetOutcome(cleanup, report, record.result);
        record.backupFlags.Set(BackupFlag::EnvironmentInfected, report.isEnvironmentInfected);
        if (const auto backup = backups.find(report.virusName); backup != backups.end()) {
            record.pwszBackupPath = backup->second.c_str();
        }
        SetDetectionInfo(engine, record.raw_result.detection_info);
    }
    if (group.size() < records.size()) {
        CreateSlaveReportFromMaster(records.back(), records.front());
    }
}

void SendGroup(const FinishedCleanup& cleanup, const ReportGroup& group, const GrxBackupMap& backups) try {
    const std::size_t count = std::max(group.size(), MIN_GROUP_RECORDS);
    LOG_TRACE << "listOneTrojanReport.size()=" << count;
    std::vector<ScopedScanParameter> records(count);
    std::vector<PathBuffer> paths(count);
    BuildTrojanReportRecords(cleanup, group, backups, records, paths);
    std::ignore = SendDoAction(*cleanup.param.actionManager, records.front(), static_cast<std::uint32_t>(count));
} catch (const std::bad_alloc&) {
    LOG_ERROR << "Failed to allcoate scope array";
}

}  // namespace

std::size_t CountMasterItem(const GrxReportMap& reports) {
    LOG_TRACE << "==> GRXScanHandler::CountMasterItem";
    const std::size_t count =
        std::ranges::count_if(reports, [](const auto& entry) { return entry.second.isMasterItem; });
    LOG_TRACE << "<== GRXScanHandler::CountMasterItem " << count;
    return count;
}

void ProcessTrojanReports(const FinishedCleanup& cleanup, GrxReportCollection& collection) {
    if (const GrxTrojanReport* master = collection.FirstMaster()) {
        const WString virusName = master->virusName;  // The master itself is about to leave the map.
        ReportGroup group = ExtractSameVirusItems(virusName, collection.reports);
        MoveMasterItemToFirst(group);
        SendGroup(cleanup, group, collection.backups);
    }
}

void BeginRveRecord(const ParamStartScan& param, ThreatType type, WStringView name, KoraScanParameter& record) {
    record.tScanTime = _time64(nullptr);
    record.threat.type = type;
    SetFieldText(record.threat.wszName, name);
    record.resource.request = &param.Task();
    record.raw_result.nType = EngineType::Rve;
}

}  // namespace oxel
