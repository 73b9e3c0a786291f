#include "scanmanager/progress/ProgressPlan.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/Log.h"
#include "platform/ScopedImpersonation.h"
#include "utility/kitCommon/volume/Volume.h"

namespace oxel {
namespace {

/// Adds up the used space of volumes, each of them once.
class VolumeUsage {
public:
    void AccumulateVolumeUsage(const WCHAR* path) {
        WCHAR volume[MAX_PATH] = {};
        if (!GetVolumePathNameW(path, volume, MAX_PATH)) {
            const DWORD error = GetLastError();
            LOG_ERROR << "GetVolumePathName() failed. File: " << path << " , GetLastError(): " << error;
            return;
        }
        if (m_seen.contains(volume)) {
            return;
        }
        // Asked of the volume's root: the call takes only a folder, and a file item's path would be refused.
        ULARGE_INTEGER available{}, total{}, free{};
        if (!GetDiskFreeSpaceExW(volume, &available, &total, &free)) {
            const DWORD error = GetLastError();
            LOG_ERROR << "GetDiskFreeSpaceEx() failed, GetLastError() " << error;
            return;
        }
        LOG_TRACE << "DiskFreeSpace: avail: " << available.QuadPart << ", total: " << total.QuadPart
                  << ", free: " << free.QuadPart;
        // Under a disk quota the total is the user's, while the free space is the volume's and may exceed it.
        m_megabytes += (total.QuadPart - std::min(total.QuadPart, free.QuadPart)) / BYTES_PER_MEGABYTE;
        m_seen.insert(volume);
    }

    std::uint64_t Megabytes() const { return m_megabytes; }

private:
    static constexpr std::uint64_t BYTES_PER_MEGABYTE = 1'000'000;

    std::set<WString> m_seen;
    std::uint64_t m_megabytes = 0;
};

/// All files and folders of a request share one weight.
bool IsInFileGroup(const ScanData& item) {
    return item.type == ScanType::File && !item.file.options.Has(FileScanOption::Autorun);
}

std::uint32_t FileWeight(ManualScanMode mode) {
    constexpr std::uint32_t LIGHT = 8;
    constexpr std::uint32_t HEAVY = 94;
    const bool isLight =
        mode == ManualScanMode::Quick || mode == ManualScanMode::Light || mode == ManualScanMode::LightScheduled;
    return isLight ? LIGHT : HEAVY;
}

/// What the item weighs beside the file group.
std::uint32_t OwnWeight(const ScanData& item, ManualScanMode mode) {
    switch (item.type) {
        case ScanType::VulnerabilityAssessment:
        case ScanType::Trojan:
        case ScanType::Process:
            return 2;
        case ScanType::Boot:
        case ScanType::Spyware:
        case ScanType::Memory:
        case ScanType::Cobra:
            return 1;
        case ScanType::File:
            return IsInFileGroup(item) ? 0 : FileWeight(mode);
        default:
            return 0;
    }
}

/// Looks at what the locator names, as the requester where it may be a drive that only the requester has mapped.
void SurveyFileItem(ScanData& item, const TaskRecord& task, VolumeUsage& usage) {
    ScopedImpersonation requester("FileScanHandler::KoraScanFile(): Fail to call RevertToSelfIfNeed asResult: ");
    if (IsRemoteDriveType(GetDriveTypeW(item.locator))) {
        requester.Begin(task.message.UInt32Or(MSG_ID_CALLER_TID), task.message.UInt32Or(MSG_ID_CALLER_PID));
    }
    usage.AccumulateVolumeUsage(item.locator);

    const DWORD attributes = GetFileAttributesW(item.locator);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        LOG_ERROR << "get file attribute failed !!";
        item.file.locatorKind = LocatorKind::Unreadable;
    } else {
        item.file.locatorKind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? LocatorKind::Folder : LocatorKind::File;
    }
}

void AssignUpperBounds(const ParamScanManagerStartScan& request, std::uint32_t step, std::uint32_t fileGroupShare) {
    std::uint32_t accumulated = 0;
    std::uint32_t index = 0;
    for (ScanData& item : request.Items()) {
        std::uint32_t delta = OwnWeight(item, request.mode) * step;
        if (IsInFileGroup(item)) {
            LOG_TRACE << "rParamScanManagerStartScan.ppScanData[: " << index << "].locator: " << item.locator;
            delta = std::exchange(fileGroupShare, 0);
        }
        accumulated += delta;
        item.progressUpperBound = static_cast<std::uint16_t>(accumulated);
        LOG_TRACE << "uiAccumulatedDelta: " << accumulated;
        LOG_TRACE << "ScanData[" << index << "] delta: " << delta;
        ++index;
    }
}

std::uint64_t CountStep(std::uint64_t usedMegabytes, std::uint32_t fileGroupShare) {
    constexpr std::uint64_t FILES_PER_MEGABYTE = 6;
    const std::uint64_t files = usedMegabytes * FILES_PER_MEGABYTE;
    LOG_TRACE << "total MB: " << usedMegabytes;
    LOG_TRACE << "total file count: " << files;
    LOG_TRACE << "total file progress delta: " << fileGroupShare;
    return fileGroupShare == 0 || fileGroupShare >= files ? 1 : (files + fileGroupShare - 1) / fileGroupShare;
}

}  // namespace

void CalculateScanProgress(const ParamScanManagerStartScan& request, ManualScanProgress& progress) {
    const std::uint32_t fileGroupWeight =
        std::ranges::any_of(request.Items(), IsInFileGroup) ? FileWeight(request.mode) : 0;
    std::uint32_t totalWeight = fileGroupWeight;
    VolumeUsage usage;
    for (ScanData& item : request.Items()) {
        totalWeight += OwnWeight(item, request.mode);
        if (IsInFileGroup(item) && item.locator) {
            SurveyFileItem(item, *request.task, usage);
        }
    }

    const std::uint32_t step = totalWeight != 0 ? PROGRESS_COMPLETE / totalWeight : 0;
    const std::uint32_t fileGroupShare = fileGroupWeight * step;
    LOG_TRACE << "uiProgressPercentage: " << step;
    LOG_TRACE << "uiTotalFileProgressDelta: " << fileGroupShare;

    AssignUpperBounds(request, step, fileGroupShare);
    progress.SetCountStep(CountStep(usage.Megabytes(), fileGroupShare));
}

}  // namespace oxel
