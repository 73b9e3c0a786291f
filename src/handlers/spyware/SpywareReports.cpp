#include "handlers/spyware/SpywareReports.h"

#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/record/Enrichment.h"
#include "handlers/common/VersionText.h"
#include "handlers/spyware/PeloScanners.h"
#include "platform/FixedText.h"
#include "platform/Log.h"

namespace oxel {
namespace {

/// The record borrows the item and the path.
void FillItemDetectionRecord(const ParamStartScan& param, const PeloScanItem& item, const WString& backupPath,
                             KoraScanParameter& record) {
    record.tScanTime = _time64(nullptr);
    record.threat.type = ThreatType::Spyware;
    SetFieldText(record.threat.wszName, FieldText(item.CompanyName));

    record.resource.nType = DescribeScanner(item.ScannerId).resourceType;
    if (record.resource.nType == ResourceType::File) {
        SetFileTimes(param.lfa, record, item.Location, LogLevel::Warning);
    }
    record.resource.pwszLocation = item.Location;
    record.resource.request = &param.Task();

    record.result.nActionResult = item.ResultStatus;
    record.result.nSuggestedAction = ActionCode::LogOnly;
    if (item.ResultStatus == OXEL_PELO_REBOOT_REQUIRED) {
        record.result.flags.Set(ResultFlag::RebootRequired);
        LOG_TRACE << "OXEL_PELO_REBOOT_REQUIRED found !!";
    }
    record.pwszBackupPath = backupPath.c_str();
    record.raw_result = {.nType = EngineType::Pelo, .item = &item, .itemSize = sizeof item};
}

/// An action that leaves the item alone cannot fail. For any other, the engine's result stays.
void SetAction(const PeloScanItem& item, const ScanActionSetting& setting, ActionResult& result) {
    result.nAction = item.ScannerId == PeloScanner::Cookies ? setting.cookieAction : setting.action;
    if (result.nAction == ActionCode::Pass || result.nAction == ActionCode::DenyAccess) {
        result.nActionResult = OXEL_SUCCESS;
    }
}

/// Empty when the engine does not say.
WString QueryVersion(const PluginInterfaceClass& engine, CommandId command, const char* failureText) {
    PeloVersionText version;
    if (const Status status = engine.CallFunc(command, &version); Failed(status)) {
        LOG_WARNING << failureText << status;
        return {};
    }
    return WString(FieldText(version.text));
}

void SetDetectionInfo(const PluginInterfaceClass& engine, DetectionInfo& info) {
    if (!engine.IsAcquired()) {
        LOG_WARNING << "PELO interface isn't ready.";
        return;
    }
    const WString engineVersion =
        QueryVersion(engine, PELO_GET_ENGINE_INFO, "PELO_GET_ENGINE_INFO Fail. asGetEngineResult = ");
    const WString patternVersion =
        QueryVersion(engine, PELO_GET_PATTERN_INFO, "PELO_GET_PATTERN_INFO Fail. asGetPatternResult = ");

    info.nEngineType = EngineType::Pelo;
    if (!ReadDottedVersion(engineVersion, {&info.nMajor, &info.nMinor, &info.nBuildNo})) {
        LOG_WARNING << R"(Extract PELO engine version fail. Engine version should looks like "6.2.4008". )"
                    << "Engine version: " << engineVersion;
    }
    if (!ReadDottedVersion(patternVersion, {&info.patterns[0], &info.patterns[1]})) {
        LOG_WARNING << R"(Extract PELO pattern version fail. Pattern version should looks like "14.17". )"
                    << "Pattern version: " << patternVersion;
    }
    LOG_TRACE << "<== SpywareScanHandler::SetDetectionInfo engineInfo.wszEngineVersion = " << engineVersion
              << ", rDetectionInfo.engine_version.nMajor = " << info.nMajor
              << ", rDetectionInfo.engine_version.nMinor = " << info.nMinor
              << ", rDetectionInfo.engine_version.nBuildNo = " << info.nBuildNo
              << ", patternInfo.wszPatternVersion = " << patternVersion
              << ", rDetectionInfo.pelo_pattern_version.nMajor = " << info.patterns[0]
              << ", rDetectionInfo.pelo_pattern_version.nMinor = " << info.patterns[1];
}

}  // namespace

void ReportSpywareItems(const PluginInterfaceClass& engine, PeloCallbackContext& context,
                        const ScanActionSetting& setting) {
    const ParamStartScan& param = context.param;
    for (const auto& [threatName, items] : context.items) {
        std::vector<ScopedScanParameter> records(items.size());
        for (std::size_t index = 0; index < items.size(); ++index) {
            FillItemDetectionRecord(param, items[index], context.backups[threatName], records[index]);
            SetDetectionInfo(engine, records[index].raw_result.detection_info);
            SetAction(items[index], setting, records[index].result);
        }
        if (!records.empty() && IsAcquired(param.actionManager)) {
            std::ignore =
                SendDoAction(*param.actionManager, records.front(), static_cast<std::uint32_t>(records.size()));
        }
    }
}

}  // namespace oxel
