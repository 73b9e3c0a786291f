#include "filescan/road/CobraTarget.h"

#include <algorithm>
#include <optional>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {
namespace {

bool CheckCobraLandingTime(std::int64_t landingTime, std::int64_t baseTime) {
    if (landingTime < baseTime) {
        LOG_TRACE << "don't invoke cobra. LandingTime(" << landingTime << ") < BaseTime(" << baseTime << ")";
        return false;
    }
    return true;
}

/// In seconds since 1970.
std::optional<std::int64_t> ProcessCreationTime(DWORD processId) {
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    std::int64_t seconds = 0;
    const bool known = process && GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user) &&
                       FileTimeToTimeTChecked(creation, seconds);
    return known ? std::optional(seconds) : std::nullopt;
}

}  // namespace

void AddCobraTarget(const ParamStartScan& param, const KoraScanParameter& record, std::uint64_t installTime) {
    if (installTime == 0) {
        LOG_WARNING << "!!!! install time is zero. It disables Cobra.";
        return;
    }
    const std::int64_t landingTime = std::max(record.tFileCreationTime, record.tFileModificationTime);
    if (!param.control->uiScanFlags.Has(ScanFlag::CollectCobraTargets) ||
        !ChangesFile(record.result.nSuggestedAction) ||
        !CheckCobraLandingTime(landingTime, static_cast<std::int64_t>(installTime))) {
        return;
    }
    // The later time decides whether the file counts; the scan looks around the time of its creation.
    CobraQueueItem target{.landingTime = record.tFileCreationTime,
                          .path = WString(ViewOrEmpty(record.resource.pwszLocation)),
                          .threatName = WString(FieldText(record.threat.wszName)),
                          .sha1 = record.resource.sha1,
                          .patternVersion = record.raw_result.detection_info.patterns[0]};
    g_pScanManager->PushCobraQueue(target);
    LOG_TRACE << "Cobra adds a target: " << target.path << ", landing time = " << landingTime
              << ", install time = " << installTime;

    if (record.resource.nType != ResourceType::Process || record.nSubjectProcessId == 0) {
        return;
    }
    if (const std::optional<std::int64_t> started = ProcessCreationTime(record.nSubjectProcessId)) {
        target.landingTime = *started;
        g_pScanManager->PushCobraQueue(target);
    }
}

}  // namespace oxel
