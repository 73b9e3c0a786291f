/*
 * Settles, before a manual walk begins, as whom the drive is walked and whether its files are
 * sorted by disk position. PrepareDrive asks for the drive type once and uses it for both answers.
 * The type stays DRIVE_UNKNOWN for an item that opts out and for an App-V drive, which also rules
 * out the sort.
 */
#include "filescan/manual/DrivePreparation.h"

#include <kitInstallation.h>

#include <cstdint>

#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/io/CLFAIoObject.h"
#include "utility/kitCommon/volume/Volume.h"

namespace oxel {
namespace {

bool SortsByCluster(UINT driveType, WStringView path) {
    if (g_cSCMGSystemConfig.multiThreadLcnThreshold == 0) {
        LOG_TRACE << "Disable LCN sort. OXEL_CFG_SCMGR_MANUAL_SCAN_MULTITHREAD_LCN_THRESHOLD == 0";
        return false;
    }
    if (driveType != DRIVE_FIXED) {
        LOG_TRACE << "Disable LCN sort. Not a fixed drive";
        return false;
    }
    // The drive letter stands just before the first colon: in "\\?\C:\Data" the colon is at 5 and
    // the letter at 4. A path without a letter is not sorted.
    const std::size_t colon = path.find(TEXT(':'));
    FileSystemKind kind{};
    if (colon == WStringView::npos || colon == 0 || !GetFileSystemKind(path[colon - 1], kind) ||
        kind != FileSystemKind::Ntfs) {
        return false;
    }
    LOG_TRACE << "NTFS: enable LCN sort.";
    return true;
}

}  // namespace

DrivePreparation PrepareDrive(ParamStartScan& param, const WString& path) {
    DrivePreparation drive;
    UINT driveType = DRIVE_UNKNOWN;
    if (!param.item->file.options.HasAny({FileScanOption::NoDrivePreparation, FileScanOption::Autorun})) {
        // Keeps the last backslash: "C:\Data\a.txt" gives "C:\Data\".
        const WString root = path.substr(0, path.rfind(TEXT('\\')) + 1);
        if (IsAppV_Drive(root.c_str())) {
            Requester officeService;
            GetMsOfficeServiceId(officeService.threadId, officeService.processId);
            param.requesterThreadId = officeService.threadId;
            param.requesterProcessId = officeService.processId;
            drive.walker = officeService;
        } else {
            driveType = GetDriveTypeW(root.c_str());
        }
    }
    if (IsRemoteDriveType(driveType)) {
        param.item->flags.Set(ScanItemFlag::NetworkDrive);
        // Stays empty when the task does not name both ids; the drive is then walked as the
        // service.
        drive.walker = CallerOf(param.Task());
    }
    drive.sortsByCluster = SortsByCluster(driveType, path);
    return drive;
}

std::optional<Requester> CallerOf(const TaskRecord& task) {
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    if (Failed(task.message.GetUInt32At(MSG_ID_CALLER_PID, processId)) ||
        Failed(task.message.GetUInt32At(MSG_ID_CALLER_TID, threadId))) {
        return std::nullopt;
    }
    return Requester{.threadId = threadId, .processId = processId};
}

bool IsValidPath(const ParamStartScan& param, const WString& path) {
    const auto opens = [&](Flags<LfaMode> mode) { return Succeeded(CLFAIoObject(param.lfa, path, mode).GetStatus()); };
    // The second open is tried only when the first fails, and either one is enough.
    return opens({LfaMode::Read, LfaMode::NoAccess}) || opens(LfaMode::LockOnAnyError);
}

}  // namespace oxel
